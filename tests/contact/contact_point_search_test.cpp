// The distance budget of the contact point search and the ageing of the
// search thread, on two unit squares 0.5 apart (square 1 facing up, square 2
// facing down above it).
#include <gtest/gtest.h>

#include "contact/contact_point_search.h"
#include "contact/contact_search_thread.h"
#include "contact_step_fixture.h"

namespace {

class ContactPointSearch : public ContactStepTest {
 protected:
  void SetUp() override {
    ContactStepTest::SetUp();
    build({square_at(0.0, true), square_at(0.5, false)});
    pair(1, 2, 1);
    step_clock.step = 1e-4;
    contact_step_cpu();
  }
  static float& slot_distance(int32_t p, int32_t k) { return sa[ip_csup_gpu_dist + (k - 1) * n_contact_points + p - 1]; }
  static int32_t& slot_face(int32_t p, int32_t k) { return ia[ip_csup_gpu_coll + (k - 1) * n_contact_points + p - 1]; }
  static float& budget(int32_t p) { return sa[ip_csup_dmin + 2 * (p - 1)]; }
};

}  // namespace

TEST_F(ContactPointSearch, APointIsExaminedOnlyOnceItsBudgetIsUsedUp) {
  contact_motion_bound = 0.1;  // motion bound b of the step
  for (int32_t node = 1; node <= n_nodes; ++node) sa[ip_csup_ndisp + 4 * (node - 1) + 3] = 0.01f;
  for (int32_t p = 1; p <= 3; ++p)
    for (int32_t k = 1; k <= slots; ++k) slot_face(p, k) = 0;
  // Point 1: budget 1.0, more than twice b: not examined, its slot
  // distances shrink by 1.1 (D + travel of its face) = 0.022.
  budget(1) = 1.0f;
  slot_face(1, 1) = 3;
  slot_distance(1, 1) = 0.5f;
  // Point 2: budget 0.15 is used up, but its list is empty.
  budget(2) = 0.15f;
  // Point 3: budget used up, one candidate: examined, 0.5 away.
  budget(3) = 0.0f;
  slot_face(3, 1) = 3;
  slot_distance(3, 1) = 0.0f;
  ia[ip_csup_master + 1] = 4;  // point 2 keeps whatever it had
  contact_longest_list() = 1;  // the lists in use hold one slot
  contact_point_search_cpu();
  EXPECT_FLOAT_EQ(budget(1), 0.9f) << "budget less b";
  EXPECT_FLOAT_EQ(slot_distance(1, 1), 0.5f - 0.022f);
  EXPECT_FLOAT_EQ(slot_distance(1, 2), -0.022f) << "every slot shrinks";
  EXPECT_FLOAT_EQ(budget(2), 0.05f) << "an empty list only reduces the budget";
  EXPECT_EQ(ia[ip_csup_master + 1], 4) << "and leaves the point alone";
  EXPECT_NEAR(slot_distance(3, 1), 0.5, 1e-6) << "the evaluation's distance goes to the slot";
  EXPECT_NEAR(budget(3), 0.5, 1e-6) << "the smallest candidate distance is the new budget";
  EXPECT_EQ(ia[ip_csup_master + 2], 0);
  EXPECT_EQ(contact_rdat(1, contact_rword::time_step), 1e20) << "no contact: no critical contact step";
}

TEST_F(ContactPointSearch, AgeingMovesThePenetrationRecordsAndOffsetsDecay) {
  // Faces 1 to 4; with the point count taken as 2, faces 3 and 4 have no
  // selecting distance word of their own.
  for (int32_t node = 1; node <= n_nodes; ++node) {
    float* record = &sa[ip_csup_npene + 5 * (node - 1)];
    record[0] = 0.25f;
    record[2] = 1.0f;
  }
  for (int32_t p = 1; p <= n_contact_points; ++p) sa[ip_csup_offset + p - 1] = 1.0f;
  budget(1) = 0.0f;   // face 1 selected
  budget(2) = 0.5f;   // face 2 not (point 2's word)
  ia[ip_csup_active + 2] = 0;  // face 3 inactive
  const int32_t points = n_contact_points;
  n_contact_points = 2;
  age_contact_history();
  n_contact_points = points;
  const float decayed = static_cast<float>(0.999 * 1.0);
  const struct {
    int32_t face;
    float offset;
    const char* why;
  } rows[] = {
      {1, decayed, "active, its word 0"},
      {2, 1.0f, "its word positive"},
      {3, 1.0f, "inactive"},
      {4, decayed, "active, beyond the point count"},
  };
  for (const auto& row : rows)
    for (int32_t p = ia[ip_csup_ptr_pene + row.face - 1]; p < ia[ip_csup_ptr_pene + row.face]; ++p)
      EXPECT_EQ(sa[ip_csup_offset + p - 1], row.offset) << "face " << row.face << ": " << row.why;
  for (int32_t node = 1; node <= n_nodes; ++node) {
    const float* record = &sa[ip_csup_npene + 5 * (node - 1)];
    EXPECT_EQ(record[0], 0.0f);
    EXPECT_EQ(record[1], 0.25f);
    EXPECT_EQ(record[2], 1.0f) << "the direction stays";
  }
}

namespace {

// The upper square (faces 3 and 4, facing down) 1e-3 into the lower one
// (faces 1 and 2), every point's lists holding the two lower triangles.
class ContactPointSearchMaster : public ContactStepTest {
 protected:
  void SetUp() override {
    ContactStepTest::SetUp();
    build({square_at(0.0, true), square_at(-1e-3, false)});
    pair(1, 2, 1);
    step_clock.step = 1e-4;
    contact_step_cpu();
    step_clock.time = 1e-3;
  }
  // One search of the upper square's points, each in contact before by
  // 1e-3, point p's master being `master` (0: none) and every other point's
  // none; returns p's master after it and each contact face's stiffness sum.
  std::vector<float> search(int32_t p, int32_t master, int32_t* found) {
    contact_motion_bound = 1.0;  // every pair within reach
    contact_longest_list() = 2;
    for (int32_t q = 1; q <= n_contact_points; ++q) {
      for (int32_t k = 1; k <= slots; ++k) {
        ia[ip_csup_gpu_coll + (k - 1) * n_contact_points + q - 1] = k <= 2 ? k : 0;
        sa[ip_csup_gpu_dist + (k - 1) * n_contact_points + q - 1] = 0.0f;
      }
      sa[ip_csup_dmin + 2 * (q - 1)] = 0.0f;
      const bool upper = q >= ia[ip_csup_ptr_pene + 2];
      sa[ip_csup_pene + q - 1] = upper ? 1e-3f : 0.0f;
      sa[ip_csup_offset + q - 1] = 0.0f;
      ia[ip_csup_master + q - 1] = q == p ? master : 0;
    }
    for (int32_t node = 1; node <= n_nodes; ++node)
      for (int w = 0; w < 5; ++w) sa[ip_csup_npene + 5 * (node - 1) + w] = 0.0f;
    contact_point_search_cpu();
    *found = ia[ip_csup_master + p - 1];
    std::vector<float> sums;
    for (int32_t f = 1; f <= n_contact_faces; ++f) sums.push_back(sa[ip_csup_dt + 2 * (f - 1)]);
    return sums;
  }
};

}  // namespace

// A point that has slid from its master's triangle onto the neighbouring
// one loses that master and finds the neighbour in the same step; it adds
// the stiffness share of the pair it is in contact with, as a point that
// stayed on its triangle does. It added the lost master's pair as well, so
// in the step of the crossing both faces' sums grew by a share, and the
// critical contact step, which is held while the contact lasts, stayed that
// much lower for the rest of the contact (0.18 % for the block sliding over
// its plate).
TEST_F(ContactPointSearchMaster, APointThatMovedOnFromItsMasterAddsOneShare) {
  // The fourth point of face 3, local (0.77, -0.77): half a unit from the
  // diagonal that both squares are cut along.
  const int32_t p = ia[ip_csup_ptr_pene + 2] + 3;
  int32_t own = 0;
  search(p, 0, &own);
  ASSERT_TRUE(own == 1 || own == 2) << "the point is in contact with a lower triangle";
  int32_t found = 0;
  const std::vector<float> stayed = search(p, own, &found);
  EXPECT_EQ(found, own);
  const std::vector<float> moved_on = search(p, 3 - own, &found);
  EXPECT_EQ(found, own) << "the point finds the triangle it lies over";
  ASSERT_GT(stayed[2], 0.0f) << "the upper face's points bound the step";
  for (size_t f = 0; f < stayed.size(); ++f) EXPECT_EQ(moved_on[f], stayed[f]) << "contact face " << f + 1;
}
