// The load set-ups read from decks: the records of *LOAD_FORCE, the gravity
// slots, and the refusals of bad entries.
#include <gtest/gtest.h>

#include "boundary/boundary_fixture.h"
#include "loads/added_mass.h"
#include "loads/body_load_setup.h"
#include "loads/force_load_setup.h"
#include "loads/load_state.h"
#include "loads/point_forces.h"
#include "state/physics_counts.h"

namespace {

// The shared deck defines nodes 1 to 3, curve 5 (constant 1) and node set 8 with all three nodes.
// The refusal cases below rely on node 7, set 9 and curve 6 not being defined.
const char* const three_nodes =
    "*NODE\n1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 2.0, 0.0, 0.0\n"
    "*CURVE\n5\n0, 1\n1, 1\n*SET_NODE\n8\n1, 2, 3\n";

class LoadSetup : public BoundaryTest {
 protected:
  void TearDown() override {
    close_output_unit(load_force_unit, false);
    load_force_count = load_node_count = 0;
    reset_load_state();
    BoundaryTest::TearDown();
  }
  // The masses are written after the deck is read and before the set-up runs, since the set-up
  // spreads a set force by them. The two output segments get ten entries for each *LOAD_FORCE
  // command.
  void force_model(const std::string& force_cards, std::vector<double> masses) {
    model(std::string(three_nodes) + force_cards);
    for (size_t k = 0; k < masses.size(); ++k) ra[ip_node_mass + k] = masses[k];
    load_force_count = command_count[command_load_force];
    create("ip_load_ioutput", 10 * int64_t{load_force_count}, "i");
    create("ip_load_routput", 10 * int64_t{load_force_count}, "r");
  }
  // Returns the node and the scale of each record in stored order, so a comparison also checks the
  // order and the number of records.
  static std::vector<std::pair<int32_t, double>> records() {
    std::vector<std::pair<int32_t, double>> found;
    for (int32_t r = 1; r <= load_node_count; ++r)
      found.emplace_back(ia[ip_node_iload + 10 * (r - 1)], ra[ip_node_rload + 10 * (r - 1)]);
    return found;
  }
};

TEST_F(LoadSetup, NodeSetForceIsSpreadByNodalMass) {
  // The first card puts 8.0 on set 8 in direction 2. With masses 1, 1 and 2 the total is 4, so the
  // nodes get 8 * 1/4 = 2, 2 and 8 * 2/4 = 4. The second card loads node 3 alone, and its scale of
  // 0.0 turns into the default 1.0.
  force_model("*LOAD_FORCE\n1, 8, 2, 5, 8.0\n*LOAD_FORCE\n0, 3, 1, 5, 0.0, 0, 0.0, 0.0\n", {1.0, 1.0, 2.0});
  setup_load_force();
  EXPECT_EQ(input_error_state, 0);
  using R = std::pair<int32_t, double>;
  // Node 3 appears twice: records of different commands on one node are kept apart and not added
  // up.
  EXPECT_EQ(records(), (std::vector<R>{{1, 2.0}, {2, 2.0}, {3, 4.0}, {3, 1.0}}))
      << "F/4, F/4, F/2 over the set; a lone node keeps the whole (default) scale";
  // Index 3 is the fourth record, the one of the lone node, and offset 2 its third real field.
  EXPECT_EQ(ra[ip_node_rload + 10 * 3 + 2], 1e10) << "end time 0 means 1e10";
  EXPECT_EQ(ia[ip_load_ioutput + 10], 2) << "the entry number stands for a missing ID";
  const std::string info = read_file("kestova.info");
  EXPECT_NE(info.find("[ LOAD FORCE ]"), std::string::npos) << info;
  EXPECT_NE(info.find("  Force direction             Y"), std::string::npos) << info;
}

TEST_F(LoadSetup, BadForceEntriesAreRefused) {
  struct Case {
    const char* cards;
    const char* message;
  };
  // Each card departs from a valid one in a single field: direction outside 1 to 3, an undefined
  // set, node or curve, or an unknown entity type. That ties each message to one check.
  const Case cases[] = {
      {"*LOAD_FORCE\n1, 8, 4, 5, 1.0\n", "#Invalid definition of direction#"},
      {"*LOAD_FORCE\n1, 8, 0, 5, 1.0\n", "#Invalid definition of direction#"},
      {"*LOAD_FORCE\n1, 9, 1, 5, 1.0\n", "#Invalid node set ID#"},
      {"*LOAD_FORCE\n0, 7, 1, 5, 1.0\n", "#Invalid node ID#"},
      {"*LOAD_FORCE\n1, 8, 1, 6, 1.0\n", "#Invalid curve/function ID#"},
      {"*LOAD_FORCE\n5, 8, 1, 5, 1.0\n", "#Invalid entity type#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    force_model(c.cards, {1.0, 1.0, 2.0});
    const std::string errors = error_records_of([] { setup_load_force(); });
    EXPECT_NE(errors.find("#E#LOAD_FORCE#deck.k#"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    // The next card needs a fresh model, so the fixture is renewed by hand inside the loop.
    TearDown();
    SetUp();
  }
}

// A set force is shared as F * m / total mass, which has no value when the total is zero.
TEST_F(LoadSetup, ForceOverNodesWithoutMassIsRefused) {
  force_model("*LOAD_FORCE\n1, 8, 1, 5, 1.0\n", {0.0, 0.0, 0.0});
  const std::string errors = error_records_of([] { setup_load_force(); });
  EXPECT_NE(errors.find("#Mass must not be zero#"), std::string::npos) << errors;
}

TEST_F(LoadSetup, GravitySlotsAndTheirRefusals) {
  // The card fields are direction, curve, added-mass switch and coordinate system. The switch is
  // stored inverted: 1 gives gravity_added_mass 0, while the second card, which leaves it out,
  // gives 1.
  model(std::string(three_nodes) + "*LOAD_GRAVITY\n3, 5, 1, 0\n*LOAD_GRAVITY\n1, 5\n");
  setup_body_loads();
  EXPECT_EQ(input_error_state, 0);
  EXPECT_EQ(gravity_direction[0], 3);
  EXPECT_EQ(gravity_added_mass[0], 0) << "switch 1: the added mass is not loaded";
  EXPECT_EQ(gravity_direction[1], 1);
  EXPECT_EQ(gravity_added_mass[1], 1);
  EXPECT_EQ(gravity_direction[2], 0) << "the list ends after two";
  EXPECT_EQ(gravity_value[0], 1.0);
  const std::string info = read_file("kestova.info");
  EXPECT_NE(info.find("  TITLE                       -no title-"), std::string::npos) << info;
  EXPECT_NE(info.find("  Gravity load on added mass  no"), std::string::npos) << info;

  struct Case {
    std::string cards;
    const char* message;
  };
  // The four entries of the first case are each valid alone, so only their number can cause the
  // refusal. The other cases spoil one field each: direction 4, curve 6 and coordinate system 9.
  const Case cases[] = {
      {"*LOAD_GRAVITY\n1, 5\n*LOAD_GRAVITY\n1, 5\n*LOAD_GRAVITY\n1, 5\n*LOAD_GRAVITY\n1, 5\n",
       "#Multiple commands not allowed#"},
      {"*LOAD_GRAVITY\n4, 5\n", "#Invalid definition of direction#"},
      {"*LOAD_GRAVITY\n1, 6\n", "#Invalid curve/function ID#"},
      {"*LOAD_GRAVITY\n1, 5, 0, 9\n", "#Invalid coordinate system ID#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    // The renewal comes at the top of the loop because the first half of the test has already
    // loaded a model. The last model is left to the normal TearDown.
    TearDown();
    SetUp();
    model(std::string(three_nodes) + c.cards);
    const std::string errors = error_records_of([] { setup_body_loads(); });
    EXPECT_NE(errors.find("#E#LOAD_GRAVITY#deck.k#"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
}

TEST_F(LoadSetup, AddedMassRefusals) {
  struct Case {
    std::string cards;
    const char* message;
  };
  // The first case repeats command ID 1, the second has 1 instead of 0 in the last field, and the
  // third takes its mass from function 6, which the deck does not define.
  const Case cases[] = {
      {"*ADD_MASS\n1, 1, 8, 1.0, 0\n*ADD_MASS\n1, 1, 8, 1.0, 0\n", "#Multiply defined command ID#"},
      {"*ADD_MASS\n1, 1, 8, 1.0, 1\n", "#Invalid value#"},
      {"*ADD_MASS\n1, 1, 8, [fcn(6)], 0\n", "#Invalid curve/function ID#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    model(std::string(three_nodes) + c.cards);
    // Set by hand from the number of commands read, because the test calls setup_add_mass
    // directly.
    add_mass_count = command_count[command_add_mass];
    const std::string errors = error_records_of([] { setup_add_mass(); });
    EXPECT_NE(errors.find("#E#ADD_MASS#deck.k#"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    // The TearDown of this class does not itself reset this count, so the loop does it before the
    // next model.
    add_mass_count = 0;
    TearDown();
    SetUp();
  }
}

}  // namespace
