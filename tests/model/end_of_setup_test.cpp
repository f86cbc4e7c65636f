// The last set-up phases: commands that may be given once, and what the end
// of set-up leaves behind (old coordinates, no keyword maps).
#include <gtest/gtest.h>

#include "database/identifier_maps.h"
#include "database/segment_room.h"
#include "model/setup/setup_phases.h"
#include "model_fixture.h"
#include "numerics/topology/mesh_fixture.h"

// A second entry would have switched the feature off without a word: the
// phase refuses it at the second entry's card (line 4 of each deck).
class SingleCommand : public ModelDeckTest {
 protected:
  void expect_refused(const char* deck, void (*phase)()) {
    read(deck);
    const std::string errors = error_records_of(phase);
    EXPECT_NE(errors.find("#deck.k#       4#Multiple commands not allowed#"), std::string::npos) << errors;
  }
};

TEST_F(SingleCommand, SecondPressureExportIsRefused) {
  expect_refused("*EXPORT_PRESSURE\n1, 1, 1, 1\n*EXPORT_PRESSURE\n2, 1, 1, 1\n", setup_end_of_setup);
}

TEST_F(SingleCommand, SecondParticleContactIsRefused) {
  expect_refused("*CONTACT_PARTICLE\n1\n*CONTACT_PARTICLE\n2\n", setup_contact_definitions);
}

class EndOfSetup : public TopologyTest {};

TEST_F(EndOfSetup, OldCoordinatesAndNoKeywordMaps) {
  load_mesh(8, {{2, hex_a}}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1});
  room("ip_node_old_coord", "r", 3 * 8);
  room("ip_node_u2k", "i", max_node_uid);
  // What follows the map in the integer array must never be read as the map.
  put_i("ip_tet_face", {7, 3});
  int32_t entry = 0, command_family = 0;
  ASSERT_EQ(element_u2k(1, 2, entry, command_family), 2) << "the map before the end";
  setup_end_of_setup();
  EXPECT_EQ(db_segment_room("ip_element_u2k", db_kind_i), 0);
  EXPECT_EQ(db_segment_room("ip_node_u2k", db_kind_i), 0);
  EXPECT_EQ(element_u2k(1, 2, entry, command_family), 0) << "no map, nothing found";
  EXPECT_EQ(entry, 0);
  EXPECT_EQ(command_family, 0);
  for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(ra[ip_node_old_coord + i], ra[ip_node_coord + i]) << i;
}
