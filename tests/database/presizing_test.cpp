// Pre-sizing rooms, checked through the recorded lengths they produce.
#include "database/presizing.h"

#include <unistd.h>

#include <cstdio>

#include "database/model_counts.h"
#include "db_fixture.h"
#include "state/setup_counts.h"
#include "state/mesh_counts.h"

class Presizing : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    for (auto& n : element_count) n = 0;
    for (auto& n : history_size) n = 0;
    n_nodes = n_shells = n_fields = n_faces = n_edges = 0;
    // Allocated but with no increment, so each growth is exactly the room.
    for (const char* kind : {"i", "r", "s", "c"}) db_alloc(0, kind);
  }
  void TearDown() override {
    for (auto& n : element_count) n = 0;
    n_fields = 0;
    DatabaseTest::TearDown();
  }
  // Room granted to each kind: the recorded length minus used length minus 1.
  int64_t room(int kind) const { return db_counters[kind].size - db_counters[kind].used - 1; }
};

TEST_F(Presizing, ElementStateModeOneFromFamilyCoefficients) {
  element_count[family_hexl] = 1000;  // hexl
  n_fields = 4;
  db_presize_element_state(1);
  EXPECT_EQ(room(db_kind_r), 702000) << "1,000 (670 + 8 x 4)";
  EXPECT_EQ(room(db_kind_s), 76000);
  EXPECT_EQ(room(db_kind_i), 48000) << "38,000 plus 10 x the largest family";
  EXPECT_EQ(ca_size, 1) << "characters get no room";
}

TEST_F(Presizing, ElementStateModeTwoWithSinglePrecisionAllowance) {
  element_count[family_tetl] = 1000;  // tetl
  db_presize_element_state(2);
  EXPECT_EQ(room(db_kind_r), 76800);
  EXPECT_EQ(room(db_kind_s), 28800);
  EXPECT_EQ(room(db_kind_i), 321603);
}

// 30 million hexahedra: the rooms pass 2^31 entries. They are formed in 64
// bits, so the arrays are asked for all of it (here refused, as a machine
// without that much memory refuses it) and the run stops with the
// database's out-of-memory message instead of sizing nothing.
TEST_F(Presizing, ElementStateRoomsBeyondThirtyTwoBitsAreAskedInFull) {
  element_count[family_hexl] = 30'000'000;  // hexl: 180 million faces, 360 million edges
  db_allocation_gate = [](DbAllocAttempt attempt, int kind, int64_t entries) {
    if (attempt == DbAllocAttempt::restore_old) return true;
    std::fprintf(stderr, "kind %d asks %lld\n", kind, static_cast<long long>(entries));
    return false;
  };
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        db_presize_element_state(2);
      },
      testing::ExitedWithCode(1),
      "^(kind 1 asks 3888000001\n)+ Error, out of memory\n$");
}

TEST_F(Presizing, UnknownModesGrowNothing) {
  n_nodes = 100;
  db_presize_mesh(3);
  db_presize_topology(5, 10, 10);
  db_presize_contact(4, 10, 10);
  db_presize_element_state(0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(db_counters[k].size, 1) << k;
}

TEST_F(Presizing, ConnectionsAlwaysKeepTheirIntegerAllowance) {
  db_presize_connections(0, 0);
  EXPECT_EQ(room(db_kind_i), 40000);
  EXPECT_EQ(ra_size, 1) << "no real room, so ra is not grown";
}

TEST_F(Presizing, MeshModeOneCountsCornersTwice) {
  n_nodes = 10;
  max_node_uid = 20;
  max_element_uid = 5;
  element_count[family_tetl] = 2;  // tetl: 4 corners
  element_count[family_hexl] = 1;  // hexl: 8 corners
  n_shells = 1;
  db_presize_mesh(1);
  EXPECT_EQ(room(db_kind_r), 30);
  EXPECT_EQ(room(db_kind_i), 1 + 30 + 40 + 25 + 2 * (4 * 3 + 8));
  max_node_uid = max_element_uid = n_shells = 0;
}

TEST_F(Presizing, CountsGrowEachKindByItsCount) {
  db_presize_counts(5, 6, 7, 8);
  EXPECT_EQ(room(db_kind_r), 5);
  EXPECT_EQ(room(db_kind_s), 6);
  EXPECT_EQ(room(db_kind_i), 7);
  EXPECT_EQ(room(db_kind_c), 8);
}
