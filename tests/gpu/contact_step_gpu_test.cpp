// The per-step contact update with the search on an emulated device:
// two facing squares handed over to the contact component, the step's
// entries driven by contact_step_gpu, the device's slots back on the host.
#include "contact/contact_update_gpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "../contact/contact_step_fixture.h"
#include "contact/contact_point_search.h"
#include "gpu/component_journal.h"
#include "gpu/contact_component.h"
#include "gpu/device_enumeration.h"
#include "gpu/gpu_solver.h"
#include "gpu/kestova_solver.h"
#include "gpu/thread_worker.h"
#include "model/setup/gpu_model_upload.h"
#include "platform/device_emulation.h"
#include "state/setup_counts.h"

namespace {

namespace fs = std::filesystem;

class ContactStepGpu : public ContactStepTest {
 protected:
  void SetUp() override {
    ContactStepTest::SetUp();
    folder_ = fs::temp_directory_path() /
              ("kestova_contact_gpu_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    gpu_log_path = (folder_ / "gpu.info").string();
    device_emulation::configure_devices(device_emulation::devices_of_setting({true, 1, 512}));
    cudaSetDevice(0);
    current_device_cache = -1;
    tcc_reserve_mb = 0;
    journal_clear();
  }
  void TearDown() override {
    if (gpu_solver_instance != nullptr) {
      std::vector<ThreadWorker*> workers = gpu_solver_instance->workers;
      ThreadWorker* contact = gpu_solver_instance->contact_worker;
      gpu_solver_destroy();
      for (ThreadWorker* w : workers) delete w;
      delete contact;
    }
    contact_face_node_source = nullptr;
    current_device_cache = -1;
    contact_on_gpu = 0;
    max_nodal_velocity = 0.0;
    device_emulation::configure_devices({});
    gpu_log_path.clear();
    fs::remove_all(folder_);
    ContactStepTest::TearDown();
  }

  // Square 1 facing up at z = 0 (part 1), square 2 facing down `overlap`
  // below it (part 2), one definition between them, handed to a solver on
  // one emulated device.
  void start(double overlap) {
    contact_on_gpu = 1;
    build({square_at(0.0, true), square_at(-overlap, false)});
    pair(1, 2, 1);
    const int64_t n = n_nodes, Nf = n_contact_faces, P = n_contact_points;
    put_i("ip_csup_gpu_part", std::vector<int32_t>{1, 1, 2, 2});
    room("ip_csup_gpu_gauss", "s", 24 * P);
    room("ip_csup_slide", "s", Nf);
    room("ip_csup_gpu_nactive", "i", n);
    room("ip_csup_gpu_ncoll", "i", Nf);
    for (int32_t j = 0; j < n_contact_faces; ++j) ia[ip_csup_element + 2 * j] = j / 2 + 1;
    n_exterior_contact_faces = n_contact_faces;
    int32_t table[50];
    for (int32_t& id : table) id = -1;
    const std::string folder = folder_.string() + "/";
    gpu_solver_create(n_nodes, "4.0.2613", folder.c_str(), 1, -1, 0, table, 0, 0, 1);
    hand_over_contact();
    gpu_solver_setup();
    step_clock.step = 1e-3;
  }

  // One step: the coordinates to the device, the update, the wait of the
  // search thread (and its search, when asked).
  void step(bool search = false) {
    gpu_send_nodal_vector(&ra[ip_node_coord]);
    contact_step_gpu();
    gpu_contact_sync();
    if (search) contact_point_search_gpu();
    ++time_step_calls;
    step_clock.time += step_clock.step;
  }

  int32_t slot(int32_t p, int32_t k) const {
    return ia[ip_csup_gpu_coll + int64_t{k - 1} * n_contact_points + p - 1];
  }
  float gap(int32_t p, int32_t k) const {
    return sa[ip_csup_gpu_gauss + 4 * (int64_t{k - 1} * n_contact_points + p - 1) + 2];
  }

  fs::path folder_;
};

TEST_F(ContactStepGpu, TheDeviceSearchFindsTheFacingSquareForEveryPoint) {
  start(0.01);
  for (int32_t n = 0; n < 3 * n_nodes; ++n) ra[ip_node_velo + n] = n % 3 == 2 ? 1.0 : 0.0;
  step();
  // Points near the diagonal of the upper square see both its triangles.
  EXPECT_EQ(contact_longest_list(), std::min(4, gpu_solver_instance->contact->broad_max));
  EXPECT_EQ(contact_longest_list(), 2);
  for (int32_t p = 1; p <= 9; ++p) {
    SCOPED_TRACE(p);
    EXPECT_GE(slot(p, 1), 3) << "a triangle of the upper square";
    EXPECT_NEAR(gap(p, 1), 0.01f, 1e-6f);
  }
  for (int32_t p = 10; p <= 18; ++p) EXPECT_LE(slot(p, 1), 2) << "and the other way round";
  EXPECT_EQ(ia[ip_csup_gpu_nactive], 1) << "corners of active faces";
  EXPECT_EQ(ia[ip_csup_active], 1);
  EXPECT_EQ(contact_topology_changed, 0);
  EXPECT_EQ(contact_steps_since_rebuild(), 0);
  // The device's normals and points reached the host.
  EXPECT_FLOAT_EQ(sa[ip_csup_norm + 2], 1.0f);
  EXPECT_FLOAT_EQ(sa[ip_csup_norm + 3], 0.5f);
  EXPECT_GT(sa[ip_csup_slide], 0.0f);
  EXPECT_DOUBLE_EQ(contact_rdat(1, contact_rword::motion_bound_copy), 2.0 * static_cast<double>(1.0f * 1.1f) * 1e-3);
}

TEST_F(ContactStepGpu, ANodeFasterThanTheClampWidensTheTravelNoFurther) {
  start(0.01);
  ra[ip_node_velo] = 100.0;
  EXPECT_DOUBLE_EQ(contact_largest_speed(), 100.0);
  max_nodal_velocity = 5.0;
  EXPECT_DOUBLE_EQ(contact_largest_speed(), 5.0);
  step();
  EXPECT_DOUBLE_EQ(contact_rdat(1, contact_rword::motion_bound_copy), 2.0 * static_cast<double>(5.0f * 1.1f) * 1e-3);
}

TEST_F(ContactStepGpu, WithoutARebuildTheMarginIsPassedOnUnchanged) {
  start(0.01);
  for (int32_t n = 0; n < 3 * n_nodes; ++n) ra[ip_node_velo + n] = n % 3 == 2 ? 1.0 : 0.0;
  step();
  const double margin = contact_search_margin;
  const double stored = contact_last_margin();
  EXPECT_GT(margin, 0.0);
  step();
  EXPECT_EQ(contact_search_margin, margin);
  EXPECT_EQ(contact_last_margin(), stored);
  EXPECT_EQ(contact_steps_since_rebuild(), 0) << "always 0 on this path";
}

TEST_F(ContactStepGpu, AFaceLeavingTheSurfaceIsHandedToTheDevice) {
  start(0.01);
  step();
  journal_clear();
  ia[ip_face_ext + 1] = 0;  // the upper square leaves the surface
  step();
  const std::vector<std::string> lines = journal_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "contact update polygons"), lines.end());
  EXPECT_EQ(ia[ip_csup_active + 2], 0);
  for (int32_t p = 1; p <= 9; ++p) EXPECT_EQ(slot(p, 1), 0) << "no contact with a face that left";
  EXPECT_EQ(ia[ip_csup_gpu_nactive + 4], 0) << "its corners are no longer active";
}

// The search thread's evaluation of the device's slots: the squares
// overlap by 1e-4 at the start (within the initial allowance), then the
// upper one moves 1 mm down in one step.
TEST_F(ContactStepGpu, APointInContactNamesTheSlotOfItsMasterAndIsPushedBack) {
  start(1e-4);
  for (int32_t n = 0; n < 3 * n_nodes; ++n) ra[ip_node_velo + n] = n % 3 == 2 ? 1.0 : 0.0;
  step(true);
  for (int32_t p = 1; p <= 9; ++p) {
    SCOPED_TRACE(p);
    const int32_t master = ia[ip_csup_master + p - 1];
    ASSERT_GE(master, 1) << "a slot number";
    ASSERT_LE(master, contact_longest_list());
    EXPECT_GE(slot(p, master), 3) << "whose face is a triangle of the upper square";
  }
  const float first_push = sa[ip_csup_force + 2];
  EXPECT_LT(first_push, 0.0f) << "the start's overlap pushes the lower square down";
  std::copy(&ra[ip_node_coord], &ra[ip_node_coord] + 3 * n_nodes, &ra[ip_node_old_coord]);
  for (int32_t node = 5; node <= 8; ++node) move_node(node, {0.0, 0.0, -0.001});
  step(true);
  EXPECT_NEAR(sa[ip_csup_pene], 0.0011f, 1e-6f) << "the penetration grew by the approach";
  EXPECT_LT(sa[ip_csup_force + 2], 5.0f * first_push) << "eleven times deeper: about eleven times the push";
  EXPECT_GT(sa[ip_csup_force + 3 * 4 + 2], 0.0f) << "the upper one up";
}

// Between the host's renewals of the margin a slot keeps the gap the
// host's search left for its face, though the device clears the gaps every
// step and the face may move to another slot; a renewal starts every slot
// from 0.
TEST_F(ContactStepGpu, TheHostsGapsCarryToTheSameFacesUntilTheMarginIsRenewed) {
  start(0.003);
  for (int32_t n = 0; n < 3 * n_nodes; ++n) ra[ip_node_velo + n] = n % 3 == 2 ? 1.0 : 0.0;
  step(true);
  const int32_t points = n_contact_points, slots = contact_longest_list();
  ASSERT_GE(slots, 1);
  std::vector<std::pair<int32_t, float>> left;  // (face, gap) per point and slot
  for (int32_t k = 1; k <= slots; ++k)
    for (int32_t p = 1; p <= points; ++p)
      left.push_back({slot(p, k), sa[ip_csup_gpu_dist + int64_t{k - 1} * points + p - 1]});
  int32_t gaps = 0;
  for (const auto& [face, gap] : left) gaps += face != 0 && gap > 0.001f ? 1 : 0;
  EXPECT_GE(gaps, points) << "the search evaluated every point and kept its gaps";
  // Each point's slots in reverse, as a search that ordered them otherwise.
  for (int32_t p = 1; p <= points; ++p) {
    int32_t* first = &ia[ip_csup_gpu_coll + p - 1];
    float* gap = &sa[ip_csup_gpu_dist + p - 1];
    if (slots == 2 && first[points] != 0) {
      std::swap(first[0], first[points]);
      std::swap(gap[0], gap[points]);
    }
  }
  step();
  EXPECT_EQ(contact_longest_list(), slots);
  for (int32_t k = 1; k <= slots; ++k)
    for (int32_t p = 1; p <= points; ++p) {
      SCOPED_TRACE(std::to_string(p) + " slot " + std::to_string(k));
      const int32_t face = slot(p, k);
      float expected = 0.0f;
      for (int32_t j = 0; j < slots; ++j)
        if (face != 0 && left[static_cast<size_t>(j * points + p - 1)].first == face)
          expected = left[static_cast<size_t>(j * points + p - 1)].second;
      EXPECT_EQ(sa[ip_csup_gpu_dist + int64_t{k - 1} * points + p - 1], expected);
    }
  contact_search_margin = 0.0;  // spent: the next step renews it
  step();
  EXPECT_GT(contact_search_margin, 0.0);
  for (int32_t i = 0; i < slots * points; ++i) EXPECT_EQ(sa[ip_csup_gpu_dist + i], 0.0f) << i;
}

TEST_F(ContactStepGpu, AtTheStartAMasterFaceBecomesTheSlotThatHoldsIt) {
  start(1e-4);
  for (int32_t n = 0; n < 3 * n_nodes; ++n) ra[ip_node_velo + n] = n % 3 == 2 ? 1.0 : 0.0;
  step_clock.time = 0.0;
  gpu_send_nodal_vector(&ra[ip_node_coord]);
  contact_step_gpu();
  gpu_contact_sync();
  // A point near the upper square's diagonal sees both its triangles; it
  // starts in contact with the one in its second slot.
  int32_t p = 1;
  while (p <= 9 && slot(p, 2) == 0) ++p;
  ASSERT_LE(p, 9);
  ia[ip_csup_master + p - 1] = slot(p, 2);
  contact_point_search_gpu();
  EXPECT_EQ(ia[ip_csup_master + p - 1], 2) << "the slot of its face, kept in contact";
}

TEST_F(ContactStepGpu, APointWithoutCandidatesLosesItsMaster) {
  start(-0.5);  // apart, far beyond the search tolerance
  step_clock.time = 1e-3;
  step();
  EXPECT_EQ(contact_longest_list(), 0);
  for (int32_t p = 1; p <= n_contact_points; ++p) ia[ip_csup_master + p - 1] = 1;
  contact_point_search_gpu();
  for (int32_t p = 1; p <= n_contact_points; ++p) EXPECT_EQ(ia[ip_csup_master + p - 1], 0) << p;
}

}  // namespace
