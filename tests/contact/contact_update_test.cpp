// The per-step contact update of the main thread: when the candidate lists
// are rebuilt and with which margin, the face activation states and the
// cadence of the on-the-fly geometry test, and the truncation of long
// candidate lists.
#include <gtest/gtest.h>

#include <omp.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "contact/contact_candidates.h"
#include "contact/contact_face_geometry.h"
#include "contact/contact_face_activation.h"
#include "contact_step_fixture.h"
#include "platform/thread_teams.h"
#include "run/contact_threads.h"

namespace {

class ContactUpdate : public ContactStepTest {};

// The squares' characteristic length: the square root of the smallest
// contact face area (0.5).
const double length = std::sqrt(0.5);

}  // namespace

TEST_F(ContactUpdate, ScriptedStepsHitEveryRebuildTrigger) {
  build({square_at(0.0, true), square_at(0.5, false)});
  pair(1, 2, 1);
  step_clock.step = 1e-4;
  // At time 0 the displacements come from the velocities: square 2 moves
  // down at 100, D = 0.01.
  for (int32_t node = 5; node <= 8; ++node) ra[ip_node_velo + 3 * (node - 1) + 2] = -100.0;
  struct Row {
    const char* why;
    std::function<void()> act;
    bool rebuilt;
    double margin;
  };
  auto move_square_2 = [](double dz) {
    return [dz] {
      for (int32_t node = 5; node <= 8; ++node) move_node(node, {0.0, 0.0, dz});
    };
  };
  const Row rows[] = {
      {"first step: no margin yet and every face activated; the smaller factors: min(0.05 L, 5 D)", [] {}, true,
       0.05 * length},
      {"nothing moves: the margin lasts", [] {}, false, 0.05 * length},
      {"a move of 0.02 spends part of it", move_square_2(-0.02), false, 0.05 * length - 0.02},
      {"another 0.02 uses it up: min(0.4 L, 40 D), bounded by 1.1 times the last margin", move_square_2(-0.02), true,
       1.1 * 0.05 * length},
      {"a definition's activation time is passed: the lists start afresh; no motion, the floor 0.01 L",
       [] { contact_rdat(1, contact_rword::activation) = sim_time; }, true, 0.01 * length},
      {"the surface changed (erosion): min(0.05 L, 5 D) against the floor 1.1 D + 0.01 L",
       [&] {
         contact_rdat(1, contact_rword::activation) = 0.0;
         contact_topology_changed = 1;
         move_square_2(-0.001)();
       },
       true, 1.1 * 0.001 + 0.01 * length},
      {"square 1 leaves the surface: its faces switch off, nothing to rebuild", [] { ia[ip_face_ext] = 0; }, false,
       1.1 * 0.001 + 0.01 * length},
      {"it comes back: activated again, a topology change", [] { ia[ip_face_ext] = 1; }, true, 0.01 * length},
  };
  int32_t steps_since = -1;
  for (const Row& row : rows) {
    if (steps_since >= 0) next_step(1e-4);
    row.act();
    contact_step_cpu();
    const int32_t expected_count = row.rebuilt ? 0 : steps_since + 1;
    EXPECT_EQ(contact_steps_since_rebuild(), expected_count) << row.why;
    EXPECT_NEAR(contact_search_margin, row.margin, 1e-6) << row.why;
    if (row.rebuilt) {
      EXPECT_DOUBLE_EQ(contact_last_margin(), contact_search_margin) << row.why;
      EXPECT_EQ(sa[ip_csup_dmin], 0.0f) << row.why << ": every budget starts at 0";
    }
    EXPECT_EQ(contact_topology_changed, 0) << row.why;
    steps_since = contact_steps_since_rebuild();
  }
  EXPECT_EQ(ia[ip_csup_active], 1);
}

TEST_F(ContactUpdate, TheMaxPenetrationOffsetBoundsTheFirstMargin) {
  build({square_at(0.0, true), square_at(0.5, false)});
  pair(1, 2, 1);
  step_clock.step = 1e-4;
  for (int32_t node = 5; node <= 8; ++node) ra[ip_node_velo + 3 * (node - 1) + 2] = -100.0;
  contact_last_margin() = 0.02;  // what set-up stores: the first definition's max penetration offset
  contact_step_cpu();
  EXPECT_NEAR(contact_search_margin, 1.1 * 0.02, 1e-9) << "min(0.05 L, 5 D) = 0.035 is bounded by 0.022";
  EXPECT_NEAR(contact_motion_bound, 1.1 * 0.01, 1e-9) << "motion bound: 1.1 times the displacement box diagonal";
  EXPECT_EQ(contact_rdat(1, contact_rword::motion_bound_copy), contact_motion_bound) << "the dump layout keeps a copy";
}

TEST_F(ContactUpdate, ActivationStatesOfTheFaces) {
  // 1 plain; 2 its parent face eroded; 3 its parent face used reversed;
  // 4 all corners merged; 5 outside its on-the-fly geometry; 6 inside.
  build({square_at(0, true), square_at(2, true), square_at(4, true), square_at(6, true), square_at(8, true),
         square_at(10, true)});
  add_box_geometry(7, {-1, -1, 19, 2, 2, 21});
  add_box_geometry(8, {-1, -1, 9, 2, 2, 11});
  ia[ip_face_ext + 1] = 0;
  ia[ip_face_ext + 2] = -1;
  for (int32_t node = 13; node <= 16; ++node) ia[ip_node_merge + node - 1] = 1;
  for (int32_t j : {9, 10}) ia[ip_csup_idgeo + j - 1] = 7;
  for (int32_t j : {11, 12}) ia[ip_csup_idgeo + j - 1] = 8;
  update_contact_face_activity();
  const int32_t active[12] = {1, 1, 0, 0, 1, 1, 0, 0, -1, -1, 1, 1};
  for (int32_t j = 1; j <= 12; ++j) {
    EXPECT_EQ(ia[ip_csup_active + j - 1], active[j - 1]) << "contact face " << j;
    EXPECT_FLOAT_EQ(sa[ip_csup_dens + j - 1], active[j - 1] == 1 ? 0.1f * shell_mass : 0.0f) << "contact face " << j;
  }
  EXPECT_EQ(contact_topology_changed, 1) << "faces were activated";
  // Square 3 (nodes 9-12): triangle (2, 3, 1) = (10, 11, 9) becomes (9, 11, 10).
  const std::vector<int32_t> reversed = {9, 11, 10};
  EXPECT_EQ(std::vector<int32_t>(&ia[ip_csup_conn + 12], &ia[ip_csup_conn + 15]), reversed);
  const std::vector<float> reversed_coordinates = {-1, -1, 1, 1, 1, -1};
  EXPECT_EQ(std::vector<float>(&sa[ip_csup_parloc + 24], &sa[ip_csup_parloc + 30]), reversed_coordinates);
  EXPECT_EQ(ia[ip_csup_element + 2 * 4], 3);
  EXPECT_EQ(ia[ip_csup_element + 2 * 4 + 1], family_shell);

  // A second activation of the reversed face keeps its order.
  ia[ip_face_ext + 2] = 0;
  update_contact_face_activity();
  EXPECT_EQ(ia[ip_csup_active + 4], 0);
  ia[ip_face_ext + 2] = -1;
  update_contact_face_activity();
  EXPECT_EQ(ia[ip_csup_active + 4], 1);
  EXPECT_EQ(std::vector<int32_t>(&ia[ip_csup_conn + 12], &ia[ip_csup_conn + 15]), reversed)
      << "activated again, the face keeps the reversed order";

  // Merged faces stay active for all contacts once any definition admits them.
  contact_idat(1, contact_iword::merged_faces) = 1;
  update_contact_face_activity();
  EXPECT_EQ(ia[ip_csup_active + 6], 1);
}

TEST_F(ContactUpdate, TheGeometryTestRunsInTheFirstCallAndThenEvery101st) {
  build({square_at(8, true)});
  add_box_geometry(7, {-1, -1, 19, 2, 2, 21});
  for (int32_t j : {1, 2}) ia[ip_csup_idgeo + j - 1] = 7;
  update_contact_face_activity();
  EXPECT_EQ(ia[ip_csup_active], -1) << "call 1 tests: outside";
  for (int32_t node = 1; node <= 4; ++node) move_node(node, {0.0, 0.0, 12.0});
  for (int32_t call = 2; call <= 101; ++call) {
    contact_topology_changed = 0;
    update_contact_face_activity();
    ASSERT_EQ(ia[ip_csup_active], -1) << "call " << call << " does not test";
    ASSERT_EQ(contact_topology_changed, 0) << "call " << call;
  }
  update_contact_face_activity();
  EXPECT_EQ(ia[ip_csup_active], 1) << "call 102 tests again: inside";
  EXPECT_FLOAT_EQ(sa[ip_csup_dens], 0.1f * shell_mass) << "first activation gives the face its mass";
  EXPECT_EQ(contact_topology_changed, 1);
}

TEST_F(ContactUpdate, ATruncatedCandidateListKeepsTheHighestFaceIndices) {
  // Square 1 faces up at z = 0; squares 2 to 41 face down just above it.
  // Point 4 of square 1 lies at (0.887, 0.113), over the second contact
  // face (4, 1, 3) of every square above: 40 candidates for 30 slots.
  std::vector<Square> squares = {square_at(0.0, true)};
  for (int32_t q = 2; q <= 41; ++q) squares.push_back(square_at(0.0001 * q, false));
  build(squares);
  contact_step_cpu();
  EXPECT_EQ(contact_longest_list(), slots) << "the longest list is full";
  std::vector<int32_t> listed, expected;
  for (int32_t k = 1; k <= slots; ++k) listed.push_back(ia[ip_csup_gpu_coll + (k - 1) * n_contact_points + 3]);
  for (int32_t q = 41; q > 41 - slots; --q) expected.push_back(2 * q);
  EXPECT_EQ(listed, expected) << "the first ones in cell order: the highest indices";
}

TEST_F(ContactUpdate, ACollapsedFaceIsLeftOutWhileDegenerate) {
  build({square_at(0.0, true), square_at(0.001, false)});
  pair(1, 2, 1);
  // Corner 4 of square 2 (node 8) onto corner 1 (node 5): its triangle
  // (4, 1, 3) has two coincident corners.
  for (int c = 0; c < 3; ++c) ra[ip_node_coord + 3 * 7 + c] = ra[ip_node_coord + 3 * 4 + c];
  contact_step_cpu();
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(contact_face_word(ip_csup_h1, 4, k), 0.0f);
    EXPECT_EQ(contact_face_word(ip_csup_norm, 4, k), 0.0f);
  }
  EXPECT_TRUE(contact_face_degenerate(4));
  EXPECT_FALSE(contact_face_degenerate(3));
  for (int64_t k = 0; k < int64_t{n_contact_points} * slots; ++k)
    ASSERT_NE(ia[ip_csup_gpu_coll + k], 4) << "never a candidate";
  for (int32_t k = 1; k <= 6 * n_contact_faces; ++k) ASSERT_FALSE(std::isnan(sa[ip_csup_bound + k - 1]));
}

TEST_F(ContactUpdate, NodeBoxesWithoutExtent) {
  struct Row {
    const char* why;
    std::vector<Square> squares;
    int32_t longest;
  };
  const Row rows[] = {
      {"two coincident squares in the plane z = 0: the z extent is floored, every point finds the other square",
       {square_at(0.0, true), square_at(0.0, false)}, 2},
      {"every node at one point: one empty cell, no candidates",
       {square_at(0.0, true, 0.0, 0.0, 0.0), square_at(0.0, false, 0.0, 0.0, 0.0)}, 0},
  };
  for (const Row& row : rows) {
    build(row.squares);
    contact_step_cpu();
    EXPECT_EQ(contact_longest_list(), row.longest) << row.why;
    // Point 2 of square 1 lies at (0.5, 0.113), over one triangle of the
    // other square only.
    int32_t listed = 0;
    for (int32_t k = 1; k <= slots; ++k) listed += ia[ip_csup_gpu_coll + (k - 1) * n_contact_points + 1] != 0;
    EXPECT_EQ(listed, row.longest == 0 ? 0 : 1) << row.why;
    TearDown();
    SetUp();
  }
}

TEST_F(ContactUpdate, TheDatabaseMustNotGrowWhileAContactThreadRuns) {
  // The search thread reads the segments where they stand: a growth by the
  // main thread meanwhile would move them under it.
  build({square_at(0.0, true)});
  contact_search_thread_hook = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        start_worker_threads(0, 1);
        db_resize_by("ip_csup_force", 1, 1000, "s");
        std::exit(0);
      },
      testing::ExitedWithCode(1), "the model database cannot grow while contact threads run");
  contact_search_thread_hook = nullptr;
  db_resize_by("ip_csup_force", 1, 3, "s");
  EXPECT_EQ(db_worker_threads_running.load(), 0) << "outside the threads the database grows";
}

// Only the current contact points are formed in a step: the previous ones
// are the current ones of the step before, kept in the buffer whose role
// swaps. They must stay what forming them from the previous node slots
// gives: when the roles do not swap (no new step size), and formed afresh
// from the old coordinates when the surface changed.
TEST_F(ContactUpdate, ThePreviousContactPointsAreThoseOfTheStepBefore) {
  build({square_at(0.0, true), square_at(0.5, false)});
  pair(1, 2, 1);
  step_clock.step = 1e-4;
  contact_step_cpu();
  // Heights of the contact points of square 2 in the current or previous
  // buffer.
  const auto heights = [](bool current) {
    std::vector<double> z;
    const int64_t buffer = current ? current_point_buffer() : previous_point_buffer();
    for (int32_t j = 1; j <= n_contact_faces; ++j) {
      if (ia[ip_csup_face + j - 1] != 2) continue;
      for (int32_t p = ia[ip_csup_ptr_pene + j - 1]; p < ia[ip_csup_ptr_pene + j]; ++p)
        z.push_back(ra[buffer + 3 * int64_t{p - 1} + 2]);
    }
    return z;
  };
  struct Row {
    const char* why;
    bool swap, surface_changed;
    double old_height, previous, current;
  };
  const Row rows[] = {
      {"a step: the previous points are the last current ones", true, false, 0.5, 0.5, 0.48},
      {"no new step size: the buffers keep their roles, the previous points stay", false, false, 0.48, 0.5, 0.46},
      {"the surface changed: formed afresh from the old coordinates", true, true, 0.45, 0.45, 0.44},
      {"and kept again in the step after", true, false, 0.44, 0.44, 0.42},
  };
  for (const Row& row : rows) {
    const std::vector<double> last = heights(true);
    next_step(1e-4);
    if (!row.swap) --time_step_calls;
    for (int32_t node = 5; node <= 8; ++node) {
      ra[ip_node_old_coord + 3 * (node - 1) + 2] = row.old_height;
      ra[ip_node_coord + 3 * (node - 1) + 2] = row.current;
    }
    contact_topology_changed = row.surface_changed ? 1 : 0;
    contact_step_cpu();
    const std::vector<double> previous = heights(false), current = heights(true);
    ASSERT_EQ(previous.size(), 9u) << row.why;
    for (size_t k = 0; k < previous.size(); ++k) {
      EXPECT_NEAR(previous[k], row.previous, 1e-12) << row.why;
      EXPECT_NEAR(current[k], row.current, 1e-12) << row.why;
    }
    if (row.swap && !row.surface_changed) {
      EXPECT_EQ(previous, last) << row.why << ": the same bytes";
    }
  }
}

// At time 0 the previous face slots are copies of the current ones, so the
// previous contact points are the current points, whatever the old
// coordinates hold; and the points are the face's shape functions at their
// coordinates in it (the bilinear square: every point of square 2 at its
// nodes' height, in the square's plane).
TEST_F(ContactUpdate, AtTimeZeroThePreviousContactPointsAreTheCurrentOnes) {
  build({square_at(0.0, true), square_at(0.5, false)});
  pair(1, 2, 1);
  step_clock.step = 1e-4;
  for (int32_t node = 5; node <= 8; ++node) ra[ip_node_old_coord + 3 * (node - 1) + 2] = 0.75;
  contact_step_cpu();
  const int64_t now = current_point_buffer(), before = previous_point_buffer();
  int32_t points = 0;
  for (int32_t j = 1; j <= n_contact_faces; ++j) {
    if (ia[ip_csup_face + j - 1] != 2) continue;
    for (int32_t p = ia[ip_csup_ptr_pene + j - 1]; p < ia[ip_csup_ptr_pene + j]; ++p, ++points) {
      for (int d = 0; d < 3; ++d)
        EXPECT_EQ(ra[before + 3 * int64_t{p - 1} + d], ra[now + 3 * int64_t{p - 1} + d]) << "point " << p;
      EXPECT_DOUBLE_EQ(ra[now + 3 * int64_t{p - 1} + 2], 0.5) << "point " << p;
      EXPECT_GT(ra[now + 3 * int64_t{p - 1}], 0.0);
      EXPECT_LT(ra[now + 3 * int64_t{p - 1}], 1.0);
    }
  }
  EXPECT_EQ(points, 9);
}

// A run on one thread does the search on that thread before the element
// phases: no thread beside it, and the teams keep their one core. A search
// thread beside a team of one would put two threads to work on a run given
// one.
TEST_F(ContactUpdate, OnOneThreadTheSearchRunsOnTheCallingThread) {
  build({square_at(0.0, true), square_at(0.5, false)});
  pair(1, 2, 1);
  step_clock.step = 1e-4;
  contact_step_cpu();
  const int32_t offered = omp_get_max_threads();
  omp_set_num_threads(1);
  threads_beside_teams = 0;
  float* record = &sa[ip_csup_npene];
  record[0] = 7.0f;
  record[1] = 0.0f;
  start_worker_threads(0, 1);
  // Read before the join: a thread would still be running (or just done).
  const int32_t running = db_worker_threads_running.load();
  const int32_t beside = threads_beside_teams.load();
  const float aged[2] = {record[0], record[1]};
  wait_worker_threads(0, 1);
  omp_set_num_threads(offered);
  EXPECT_EQ(running, 0) << "no contact thread was started";
  EXPECT_EQ(beside, 0) << "the teams keep every thread they are offered";
  EXPECT_EQ(aged[1], 7.0f) << "the search (its ageing first) was done when the start returned";
  EXPECT_EQ(aged[0], 0.0f);
  EXPECT_TRUE(contact_search_on_team) << "the run report counts all of the search's time";
}

// The contact step bound of the first step takes the stiffness a face acts
// with: the automatic stiffness of its part (which holds the speed factor
// of the set-up) when it is above the largest given one; before, a
// definition with automatic stiffness had no bound at all.
TEST_F(ContactUpdate, TheFirstStepsBoundTakesTheStiffnessTheFacesActWith) {
  const struct {
    double given, automatic_1, automatic_2, stiffness;
    const char* why;
  } rows[] = {
      {0.0, 4e6, 1e6, 4e6, "automatic: the stiffer part's faces bound the step"},
      {2e6, 4e6, 0.0, 4e6, "the automatic stiffness of part 1 above the given one"},
      {8e6, 4e6, 0.0, 8e6, "the given stiffness above every automatic one"},
  };
  for (const auto& row : rows) {
    build({square_at(0.0, true), square_at(0.5, false)}, row.given);
    pair(1, 2, 1);
    sa[ip_csup_pstiff] = static_cast<float>(row.automatic_1);
    sa[ip_csup_pstiff + 1] = static_cast<float>(row.automatic_2);
    contact_step_cpu();
    // Contact mass 0.1 of the shell's mass on each triangle of area 0.5.
    EXPECT_NEAR(contact_start_step_bound, 2.0 * std::sqrt(0.1 * shell_mass / (0.5 * row.stiffness)), 1e-9) << row.why;
    EXPECT_EQ(contact_rdat(1, contact_rword::start_step_bound_copy), contact_start_step_bound) << row.why;
    TearDown();
    SetUp();
  }
}
