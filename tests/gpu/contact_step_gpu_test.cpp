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
  // search thread.
  void step() {
    gpu_send_nodal_vector(&ra[ip_node_coord]);
    contact_step_gpu();
    gpu_contact_sync();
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

}  // namespace
