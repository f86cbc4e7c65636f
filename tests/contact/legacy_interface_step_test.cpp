// The per-step work of a *CONTACT_LEGACY interface on a set-up model: a
// plate of two hexahedra (part 1, the master side; its top faces form a
// patch of two faces sharing the edge x = 1) and a small cube (part 2, the
// slave side) resting 0.0001 deep on the plate's first top face. The model
// is set up by the whole program in a child process; the test bodies run
// the interface step there and hand their findings back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "state/contact_state.h"
#include "contact/legacy_contact_definitions.h"
#include "contact/legacy_interface_step.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/face_geometry.h"
#include "geometry_update/geometry_state.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "thermal/thermal_fixture.h"

namespace {

using thermal_test::keep;

// Interface 1: cube on plate. Interface 2: the plate against itself.
std::string patch_deck() {
  return "*NODE\n"
         "1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n4, 0, 1, 0\n5, 1, 1, 0\n6, 2, 1, 0\n"
         "7, 0, 0, 1\n8, 1, 0, 1\n9, 2, 0, 1\n10, 0, 1, 1\n11, 1, 1, 1\n12, 2, 1, 1\n"
         "21, 0.2, 0.25, 0.9999\n22, 0.7, 0.25, 0.9999\n23, 0.7, 0.75, 0.9999\n24, 0.2, 0.75, 0.9999\n"
         "25, 0.2, 0.25, 1.4999\n26, 0.7, 0.25, 1.4999\n27, 0.7, 0.75, 1.4999\n28, 0.2, 0.75, 1.4999\n"
         "*ELEMENT_SOLID\n"
         "1, 1, 1, 2, 5, 4, 7, 8, 11, 10\n2, 1, 2, 3, 6, 5, 8, 9, 12, 11\n"
         "3, 2, 21, 22, 23, 24, 25, 26, 27, 28\n"
         "*PART\n\"Plate\"\n1, 1\n*PART\n\"Cube\"\n2, 1\n"
         "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*CONTACT_LEGACY\n\"Cube on plate\"\n1\n6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0\n0\n0\n"
         "*CONTACT_LEGACY\n\"Plate on itself\"\n2\n6, 1, 6, 1, 0.0, 0.0, 0.0, 0.0\n0\n0\n"
         "*END\n";
}

// Slave position of a node (user ID) in interface i; 0 when none.
int32_t slave_position(int32_t i, int32_t user_id) {
  const int32_t node = node_u2i(user_id, 0);
  for (int32_t j = ia[ip_cont_ptr_sn + i - 1]; j < ia[ip_cont_ptr_sn + i]; ++j)
    if (ia[ip_cont_snode + j - 1] == node) return j;
  return 0;
}

// Centre x of the face tracked by slave position j (-1: none).
double tracked_face_x(int32_t j) {
  const int32_t p = ia[ip_cont_idface + j - 1];
  if (p == 0) return -1.0;
  return ra[ip_face_center + 3 * int64_t{ia[ip_cont_mface + p - 1] - 1}];
}

// Face geometry and node normals as the time loop leaves them, then one
// step of interface i at step number `step` (a multiple of 3 rebuilds the
// face grid).
void step(int32_t i, int32_t number) {
  update_face_geometry();
  update_node_normals();
  step_clock.time = 1e-3;
  step_clock.step = 1e-6;
  step_count = number;
  legacy_interface_step(i);
}

// Moves the cube (nodes 21-28) along x.
void slide_cube(double dx) {
  for (int32_t id = 21; id <= 28; ++id) ra[ip_node_coord + 3 * int64_t{node_u2i(id, 0) - 1}] += dx;
}

// Empties every bucket of the stored face grids: only the tracking walk
// can find a face until the grid is rebuilt.
void empty_buckets() { std::fill_n(&ia[ip_cont_ptr_buk], ia[ip_cont_ptr_mf + legacy_contact_count] - 1 + legacy_contact_count, 1); }

class LegacyInterfaceStep : public thermal_test::ThermalSetupTest {};

TEST_F(LegacyInterfaceStep, TrackingWalksAcrossThePatchAndTheSearchTakesOverAtAnOpenEdge) {
  const auto v = after_setup(patch_deck(), [] {
    const int32_t j = slave_position(1, 23);  // the corner at (0.7, 0.75)
    keep("position", j);
    if (j == 0) return;
    step(1, 3);
    keep("first", tracked_face_x(j));
    // 0.45 along x: the corner now lies over the second face.
    slide_cube(0.45);
    empty_buckets();
    step(1, 4);
    keep("walked", tracked_face_x(j));
    keep("pushed", ra[ip_node_cforce + 3 * int64_t{node_u2i(23, 0) - 1} + 2]);
    // Back over the first face with the neighbours of the second face
    // forgotten (an open edge): the walk stops there and the search, with
    // its grid rebuilt, finds the first face.
    slide_cube(-0.45);
    std::fill_n(&ia[ip_cont_neigh], 4 * (ia[ip_cont_ptr_mf + legacy_contact_count] - 1), 0);
    step(1, 6);
    keep("searched", tracked_face_x(j));
    // The same with empty buckets: nothing finds the second face.
    slide_cube(0.45);
    empty_buckets();
    step(1, 7);
    keep("lost", tracked_face_x(j));
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  ASSERT_NE(v.at("position"), 0.0);
  EXPECT_EQ(v.at("first"), 0.5) << "the first top face (centre x 0.5)";
  EXPECT_EQ(v.at("walked"), 1.5) << "the walk reaches the second top face";
  EXPECT_GT(v.at("pushed"), 0.0) << "pushed up, out of the plate";
  EXPECT_EQ(v.at("searched"), 0.5);
  EXPECT_EQ(v.at("lost"), -1.0);
}

TEST_F(LegacyInterfaceStep, AFaceNeverChecksItsOwnNodes) {
  // The plate against itself: node 8 (1, 0, 1) lies on both top faces. Its
  // normal is turned to face them, so only the rule that a face does not
  // check its own nodes keeps it out of contact with them. The cube's node
  // 23 with the same turned normal, lying just as deep in the first top
  // face, does take it.
  const auto v = after_setup(patch_deck(), [] {
    const int32_t j = slave_position(2, 8);
    keep("position", j);
    if (j == 0) return;
    update_face_geometry();
    update_node_normals();
    const int32_t node = node_u2i(8, 0);
    ra[ip_node_coord + 3 * int64_t{node - 1} + 2] = 0.9999;
    step_clock.time = 1e-3;
    step_clock.step = 1e-6;
    step_count = 3;
    for (const int32_t id : {8, 23}) {
      double* n = &ra[ip_node_norm + 3 * int64_t{node_u2i(id, 0) - 1}];
      n[0] = n[1] = 0.0;
      n[2] = -1.0;
    }
    legacy_interface_step(2);
    keep("own", tracked_face_x(j));
    keep("own_force", ra[ip_node_cforce + 3 * (int64_t{n_nodes} + node - 1) + 2]);
    const int32_t k = slave_position(1, 23);
    legacy_interface_step(1);
    keep("other", tracked_face_x(k));
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  ASSERT_NE(v.at("position"), 0.0);
  EXPECT_EQ(v.at("own"), -1.0);
  EXPECT_EQ(v.at("own_force"), 0.0);
  EXPECT_EQ(v.at("other"), 0.5);
}

}  // namespace

namespace {

TEST_F(LegacyInterfaceStep, SetUpStoresTheFrictionFunctionNegatedAndPairsTheSlaveNodes) {
  std::string deck = patch_deck();
  const std::string card = "6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0\n0\n";
  ASSERT_NE(deck.find(card), std::string::npos);
  deck.replace(deck.find(card), card.size(), "6, 2, 6, 1, crv(7), 0.0, 0.0, 0.0\n2\n");
  deck.replace(deck.find("*END"), 4, "*FUNCTION\n7\n0.3\n*END");
  const auto v = after_setup(deck, [] {
    keep("friction", legacy_rdata(1, 2));
    keep("friction_index", legacy_idata(1, 17));
    keep("pairing", legacy_idata(1, 14));
    keep("entries", ia[ip_cont_ptr_sn + 1] - ia[ip_cont_ptr_sn]);
    bool pairs = true;
    for (int32_t j = ia[ip_cont_ptr_sn]; j < ia[ip_cont_ptr_sn + 1]; j += 2)
      pairs = pairs && ia[ip_cont_snode + j - 1] == ia[ip_cont_snode + j] &&
              (j == ia[ip_cont_ptr_sn] || ia[ip_cont_snode + j - 2] < ia[ip_cont_snode + j - 1]);
    keep("pairs", pairs ? 1.0 : 0.0);
    keep("other_friction", legacy_rdata(2, 2));
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_EQ(v.at("friction"), -7.0);
  EXPECT_NE(v.at("friction_index"), 0.0) << "resolved at set-up";
  EXPECT_EQ(v.at("pairing"), 1.0);
  EXPECT_EQ(v.at("entries"), 16.0);
  EXPECT_EQ(v.at("pairs"), 1.0) << "each of the cube's nodes twice in a row, ascending";
  EXPECT_EQ(v.at("other_friction"), 0.0);
}

}  // namespace

namespace {

TEST_F(LegacyInterfaceStep, WearKeepsGrowingWhileInContactAndStaysAfter) {
  // Wear function 9 of value 2 on the slave side (card 3, field 1).
  std::string deck = patch_deck();
  const std::string card = "6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0\n0\n0\n";
  ASSERT_NE(deck.find(card), std::string::npos);
  deck.replace(deck.find(card), card.size(), "6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0\n0\n9\n");
  deck.replace(deck.find("*END"), 4, "*FUNCTION\n9\n2.0\n*END");
  const auto v = after_setup(deck, [] {
    const int32_t node = node_u2i(23, 0);
    const auto wear = [node] { return static_cast<double>(sa[ip_cont_wear + node - 1]); };
    keep("active", wear_active);
    step(1, 3);
    keep("first", wear());
    step(1, 4);
    keep("second", wear());
    // Lifted off the plate: no more wear, none lost.
    for (int32_t id = 21; id <= 28; ++id) ra[ip_node_coord + 3 * int64_t{node_u2i(id, 0) - 1} + 2] += 0.1;
    step(1, 6);
    keep("apart", wear());
    keep("step_wear", 2.0 * 1e-6 * ra[ip_node_area + node - 1]);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_EQ(v.at("active"), 1.0);
  // Function value x step x node area per step in contact.
  EXPECT_NEAR(v.at("first"), v.at("step_wear"), 1e-6 * v.at("step_wear"));
  EXPECT_NEAR(v.at("second"), 2.0 * v.at("step_wear"), 1e-6 * v.at("step_wear"));
  EXPECT_EQ(v.at("apart"), v.at("second"));
}

}  // namespace

namespace {

TEST_F(LegacyInterfaceStep, InitialContactSeedsTriangularFaces) {
  // A tetrahedron (part 2) standing on the face z = 0 of another one
  // (part 1); entries for its base corner 11 on that triangle (fourth
  // corner 0), for node 12 on a face of part 2 (not a master face: no
  // effect) and for an unknown node (skipped).
  const std::string deck =
      "*NODE\n1, 0, 0, 0\n2, 0, 1, 0\n3, 1, 0, 0\n4, 0, 0, -1\n"
      "11, 0.2, 0.2, 0\n12, 0.6, 0.2, 0\n13, 0.2, 0.6, 0\n14, 0.2, 0.2, 0.5\n"
      "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4\n2, 2, 11, 12, 13, 14\n"
      "*PART\n\"Base\"\n1, 1\n*PART\n\"Top\"\n2, 1\n"
      "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
      "*CONTACT_LEGACY\n\"Top on base\"\n1\n6, 2, 6, 1, 0.0, 0.0, 0.0, 0.0\n0\n0\n"
      "*INITIAL_CONTACT_LEGACY\n"
      "11, 1, 2, 3, 0, -0.001, 1.0e-4, 2.0e-4, 0.0\n"
      "12, 11, 13, 14, 0, -0.001, 1.0e-4, 2.0e-4, 0.0\n"
      "99, 1, 2, 3, 0, -0.001, 1.0e-4, 2.0e-4, 0.0\n"
      "*END\n";
  const auto v = after_setup(deck, [] {
    const int32_t seeded = slave_position(1, 11), other = slave_position(1, 12);
    keep("positions", seeded != 0 && other != 0 ? 1.0 : 0.0);
    if (seeded == 0 || other == 0) return;
    const int32_t p = ia[ip_cont_idface + seeded - 1];
    const int32_t face = p != 0 ? ia[ip_cont_mface + p - 1] : 0;
    int32_t corners[3] = {};
    if (face != 0) std::copy_n(&ia[face_record(face)], 3, corners);
    std::sort(corners, corners + 3);
    keep("face", face != 0 && corners[0] == node_u2i(1, 0) && corners[1] == node_u2i(2, 0) &&
                         corners[2] == node_u2i(3, 0) && ia[face_record(face) + 3] == 0
                     ? 1.0
                     : 0.0);
    keep("gap", ra[ip_cont_parloc + 4 * int64_t{seeded - 1} + 3]);
    keep("stick_x", ra[ip_cont_fdisp + 3 * int64_t{seeded - 1}]);
    keep("stick_y", ra[ip_cont_fdisp + 3 * int64_t{seeded - 1} + 1]);
    keep("other", ia[ip_cont_idface + other - 1]);
    keep("other_stick", ra[ip_cont_fdisp + 3 * int64_t{other - 1}]);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  ASSERT_EQ(v.at("positions"), 1.0);
  EXPECT_EQ(v.at("face"), 1.0) << "the base's triangle z = 0";
  EXPECT_EQ(v.at("gap"), -0.001);
  EXPECT_EQ(v.at("stick_x"), 1.0e-4);
  EXPECT_EQ(v.at("stick_y"), 2.0e-4);
  EXPECT_EQ(v.at("other"), 0.0);
  EXPECT_EQ(v.at("other_stick"), 0.0);
}

}  // namespace
