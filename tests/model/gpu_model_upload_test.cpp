// The material check of the GPU stress update and the hand-over of the
// model to the GPU solver (with the solver's component stand-ins on one
// emulated device).
#include "model/setup/gpu_model_upload.h"

#include <algorithm>
#include <tuple>

#include "database/integration_point_state.h"
#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "gpu/component_journal.h"
#include "gpu/device_enumeration.h"
#include "gpu/element_processing.h"
#include "gpu/gpu_solver.h"
#include "gpu/kestova_solver.h"
#include "materials/material_state.h"
#include "model/run_controls.h"
#include "platform/device_emulation.h"
#include "state/run_control.h"
#include "state/setup_counts.h"

namespace {

// Fixture for the hand-over tests: each test starts with one emulated device, an empty journal and
// GPU elements switched on. A test puts a small model into the database, creates the solver, then
// calls the upload and reads the result from the flags, the journal or the solver's element
// processors. The run flags, switches and device setting are globals, so TearDown puts them back
// for the next test.
class GpuHandOver : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The cached device number is reset together with the device setting, here and in TearDown, so
    // that no number from an earlier setting stays in use.
    device_emulation::configure_devices(device_emulation::devices_of_setting({true, 1, 64}));
    current_device_cache = -1;
    journal_clear();
    for (int32_t& s : gpu_switches) s = 0;
    gpu_switches[2] = 1;
    gpu_element_processing = 1;
    gpu_run = 1;
  }
  void TearDown() override {
    if (gpu_solver_instance != nullptr) {
      // The list is copied first because the solver that holds it is gone after
      // gpu_solver_destroy; the workers themselves are deleted only after that call.
      std::vector<ThreadWorker*> workers = gpu_solver_instance->workers;
      gpu_solver_destroy();
      for (ThreadWorker* w : workers) delete w;
    }
    gpu_material_unit_available = nullptr;
    for (int32_t& s : gpu_switches) s = 0;
    gpu_element_processing = 0;
    gpu_fetch_fmat = gpu_fetch_umat = material_type40_used = 0;
    check_mode_flags[9] = 0;
    identity_point_matrices_pending = false;
    device_emulation::configure_devices({});
    current_device_cache = -1;
    ModelTest::TearDown();
  }
  // Materials of the given types, one part each; element k of the linear
  // hexahedra is in part k.
  void materials(const std::vector<int32_t>& types) {
    n_materials = n_parts = static_cast<int32_t>(types.size());
    put_i("ip_mat_type", types);
    std::vector<int32_t> parts(types.size());
    // IDs count from 1: with types {3, 10}, part 2 has material 2, which is type 10, and
    // hexahedron 2 belongs to part 2.
    for (size_t k = 0; k < parts.size(); ++k) parts[k] = static_cast<int32_t>(k + 1);
    put_i("ip_part_matid", parts);
    put_i("ip_hexl_pid", parts);
    element_count[family_hexl] = n_parts;
  }
  // One linear hexahedron and one quadratic tetrahedron of part 1.
  void two_families() {
    materials({1});
    n_nodes = 10;
    put_i("ip_hexl_node", {1, 2, 3, 4, 5, 6, 7, 8});
    put_i("ip_hexl_lochis", {1});
    put_i("ip_tetq_node", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    put_i("ip_tetq_pid", {1});
    put_i("ip_tetq_lochis", {1});
    element_count[family_tetq] = 1;
    for (const char* f : {"hexl", "tetq"}) {
      // Integration points per element: the rotation segment gets 9 * 8 = 72 values for the
      // hexahedron and 9 * 4 = 36 for the tetrahedron.
      const int64_t points = std::string(f) == "hexl" ? 8 : 4;
      const std::string stem = std::string("ip_") + f + "_";
      for (auto [name, width] : {std::pair{"rmat", 9}, {"umat", 6}, {"strain", 6}, {"stress", 6}, {"fmat", 9},
                                 {"ini_fmat", 9}, {"history", 1}})
        room(stem + name, "r", width * points);
      room(stem + "eint", "s", points);
    }
  }
  void create_solver() {
    int32_t table[50];
    std::fill(table, table + 50, -1);
    gpu_solver_create(n_nodes, "1", (folder_.string() + "/").c_str(), 1, -1, 0, table, 0, 0, 0);
  }
};

TEST_F(GpuHandOver, TheMaterialTable) {
  gpu_material_unit_available = [](int32_t) { return true; };
  struct Case {
    std::vector<int32_t> types;
    int32_t run, fmat, umat, type40;
  };
  // One unsupported material is enough to take the whole stress update off the device: {45} keeps
  // gpu_run at 1, {45, 36} ends at 0 and asks for both the deformation gradient and the stretch.
  const Case cases[] = {
      {{1, 3}, 1, 0, 0, 0},  {{3, 10}, 0, 1, 0, 0}, {{45}, 1, 0, 0, 0},  {{28, 5}, 0, 1, 0, 0},
      {{30, 52}, 0, 0, 1, 0}, {{40, 8}, 0, 1, 0, 1}, {{45, 36}, 0, 1, 1, 0}, {{99}, 0, 0, 0, 0},
      // The fibre matrix (host model only) reads the deformation gradient.
      {{9, 25}, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.types[0]);
    db_reset();
    materials(c.types);
    // The flags are set anew for each row, otherwise a 0 or a fetch request left by the row before
    // could pass for this row's result.
    gpu_run = 1;
    gpu_fetch_fmat = gpu_fetch_umat = material_type40_used = 0;
    classify_gpu_materials();
    EXPECT_EQ(gpu_run, c.run);
    EXPECT_EQ(gpu_fetch_fmat, c.fmat);
    EXPECT_EQ(gpu_fetch_umat, c.umat);
    EXPECT_EQ(material_type40_used, c.type40);
  }
  // Without a device unit for its type, a material keeps the stress update
  // on the host; with element processing on the host, always.
  gpu_material_unit_available = nullptr;
  db_reset();
  materials({1});
  gpu_run = 1;
  classify_gpu_materials();
  EXPECT_EQ(gpu_run, 0);
  gpu_material_unit_available = [](int32_t) { return true; };
  // The unit is available again, so only this switch can bring gpu_run to 0.
  gpu_element_processing = 0;
  gpu_run = 1;
  classify_gpu_materials();
  EXPECT_EQ(gpu_run, 0);
}

TEST_F(GpuHandOver, FamiliesInDeviceOrderStateInFamilyCodeOrderFromRealizedTables) {
  two_families();
  create_solver();
  // The identity start is only marked here, not written. The upload has to fill the tables before
  // it copies them, or the device would get zeros.
  defer_identity_point_matrices();
  gpu_material_unit_available = [](int32_t) { return true; };
  gpu_model_upload();
  EXPECT_EQ(gpu_run, 1);
  std::vector<std::string> lines = journal_lines();
  const std::vector<std::string> expected = {"family 2 upload on device 0: elements 0 + 1",
                                            "family 3 upload on device 0: elements 0 + 1"};
  EXPECT_EQ(lines, expected);
  // The rotation, strain and stretch the devices hold after the hand-over
  // are the host's.
  for (auto [kind, start, width] : {std::tuple{1, ip_hexl_rmat, 9}, {7, ip_hexl_strain, 6}, {4, ip_hexl_umat, 6}}) {
    // The filler -7 occurs in none of the expected tables, so a read-back that writes nothing or
    // too little fails the comparison.
    std::vector<double> back(static_cast<size_t>(8 * width), -7.0);
    gpu_get_element_array(2, kind, back.data());
    EXPECT_EQ(back, std::vector<double>(&ra[start], &ra[start] + 8 * width)) << "kind " << kind;
  }
  // The devices receive R = I and U = I, not the zeros of deferred tables.
  const std::vector<ElementProcessing*> hexl = gpu_solver_instance->element_processors(2);
  ASSERT_EQ(hexl.size(), 1u);
  EXPECT_EQ(hexl[0]->last_set_array, &ra[ip_hexl_umat]);
  for (int k = 0; k < 8; ++k) {
    // Entries 0 and 4 of the nine are diagonal terms of the rotation; entry 2 of the six is the
    // third normal term of the stretch, whose identity is 1, 1, 1, 0, 0, 0.
    EXPECT_EQ(ra[ip_hexl_rmat + 9 * k], 1.0);
    EXPECT_EQ(ra[ip_hexl_rmat + 9 * k + 4], 1.0);
    EXPECT_EQ(ra[ip_hexl_umat + 6 * k + 2], 1.0);
  }
  // The record keeps the address within the length table, not a copy of its values.
  EXPECT_EQ(hexl[0]->record().mat_history_size, &his_length[1]);
  EXPECT_EQ(hexl[0]->record().uinv, nullptr) << "no inverse stretch table in this build";
  // The check ends the process when a segment has moved, so returning from it is the assertion.
  check_gpu_segments();  // nothing moved
}

TEST_F(GpuHandOver, APreProcessingRunHandsNothingOverAndSwitchTwoOffKeepsElementsOnTheHost) {
  two_families();
  create_solver();
  // This part runs first because the second upload sets gpu_run to 0, which would hide whether the
  // pre-processing run left it alone.
  check_mode_flags[9] = 1;
  gpu_model_upload();
  EXPECT_TRUE(journal_lines().empty());
  EXPECT_EQ(gpu_run, 1) << "the flags as the set-up left them";
  check_mode_flags[9] = 0;
  gpu_switches[2] = 0;
  gpu_model_upload();
  EXPECT_EQ(gpu_run, 0);
  EXPECT_TRUE(gpu_solver_instance->element_processors(2).empty());
  EXPECT_TRUE(journal_lines().empty()) << "no element array copied";
}

TEST_F(GpuHandOver, ASegmentMovedAfterTheHandOverStopsTheRunNamingIt) {
  two_families();
  create_solver();
  gpu_model_upload();
  const int64_t before = ip_hexl_stress;
  // Growing a segment shifts those stored behind it. The names are tried in turn, and as soon as
  // the stress segment starts elsewhere the rest are skipped.
  for (const char* name : {"ip_node_coord", "ip_hexl_node", "ip_hexl_mass"})
    if (ip_hexl_stress == before) db_resize_by(name, 1, 4000000, name == std::string("ip_hexl_node") ? "i" : "r");
  ASSERT_NE(ip_hexl_stress, before) << "a growth before it moved the segment";
  // The check runs in a child process, so its exit does not end the test program. The pattern
  // takes any hexl segment, since others may have moved too and be named first.
  EXPECT_EXIT(check_gpu_segments(), testing::ExitedWithCode(1),
              "segment ip_hexl_[a-z_]+ moved after it was handed to the GPU solver");
}

}  // namespace
