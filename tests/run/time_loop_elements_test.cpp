// The element phases and the stress update in the time loop: one step of a
// one-element model through run_time_loop (the phases of areas not built
// yet are stand-ins that the test observer lets return), the elastic
// stresses and nodal forces it leaves, and an inverted element's erosion
// reaching the eroded-element list.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "elements/bulk_viscosity.h"
#include "elements/element_erosion.h"
#include "elements/element_mesh.h"
#include "elements/element_phases.h"
#include "elements/force_gather.h"
#include "materials/eroded_elements.h"
#include "materials/material_common.h"
#include "materials/material_state.h"
#include "model/run_controls.h"
#include "model/setup/point_table_readers.h"
#include "output/hardening_fit.h"
#include "platform/full_teams.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "run/program_stop.h"
#include "run/time_loop.h"
#include "state/material_type_codes.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "state/split_counts.h"
#include "state/step_state.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

using namespace element_test;

using program_stop::Stop;

constexpr double shear_modulus = 80.0, bulk_modulus = 160.0;

// Linear hexahedra of part 7 with the elastic law (type 1), set up as model
// set-up leaves them, with an end time of one step. By default one element
// (ID 31) on the cube [-1, 1]^3.
class LoopElements : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    timers_init();
    fill_history_tables();
    build_single(2, 1);
    set_up_model();
  }
  // A block of n x n x n unit hexahedra (IDs 31, 32, ...) in place of the
  // single element.
  void build_block(int n) {
    std::vector<std::array<double, 3>> nodes;
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) nodes.push_back({1.0 * i, 1.0 * j, 1.0 * k});
    auto id = [&](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
    std::vector<std::vector<int32_t>> elements[10];
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          elements[2].push_back({id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                                 id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                                 id(i, j + 1, k + 1)});
    db_reset();
    build_model(nodes, elements, 1);
    set_up_model();
  }
  void set_up_model() {
    const int32_t count = element_count[family_hexl];
    // The nodal segments the loop's phases and its history output read, as
    // the set-up makes them: at rest, unit masses, every flag clear.
    const int64_t n = n_nodes;
    for (const char* name : {"ip_node_type", "ip_node_type2", "ip_node_ext", "ip_node_free", "ip_node_rigid"})
      room(name, "i", n);
    room("ip_node_predir", "i", 3 * n);
    for (const char* name : {"ip_node_old_coord", "ip_node_velo", "ip_node_acc", "ip_node_disp", "ip_node_eforce",
                             "ip_node_mforce", "ip_node_norm", "ip_node_rad", "ip_node_precoord"})
      room(name, "r", 3 * n);
    for (const char* name : {"ip_node_vabs", "ip_node_area", "ip_node_addstat", "ip_node_addmass"}) room(name, "r", n);
    put_r("ip_node_mass", std::vector<double>(static_cast<size_t>(n), 1.0));
    room("ip_hexl_mass", "r", count);
    room("ip_hexl_ext", "i", count);
    room("ip_hexl_mscale", "r", 2 * int64_t{count});
    std::vector<double> prm(material_parameter_count, 0.0);
    set_slot(prm.data(), slot_shear_modulus, shear_modulus);
    set_slot(prm.data(), slot_bulk_modulus, bulk_modulus);
    put_r("ip_mat_parm", prm);
    put_i("ip_mat_i2u", {1});
    put_i("ip_part_i2u", {7});
    put_i("ip_part_eosid", {0});
    put_r("ip_part_rdata", std::vector<double>(part_real_count, 0.0));
    std::vector<int32_t> ids, lochis;
    for (int32_t e = 0; e < count; ++e) {
      ids.push_back(31 + e);
      lochis.push_back(1 + 8 * his_length[1] * e);
    }
    put_i("ip_hexl_i2u", ids);
    put_i("ip_hexl_lochis", lochis);
    room("ip_hexl_history", "r", 8 * his_length[1] * count);
    room("ip_hexl_eosdata", "r", 3 * 8 * count);
    room("ip_hexl_field", "r", 8 * count);
    room("ip_hexl_stiffness", "r", 6 * count);
    room("ip_hexl_eint", "s", 8 * count);
    n_element_groups[2] = 1;
    std::vector<int32_t> groups(20, 0);
    groups[1] = 1;
    groups[11] = count + 1;
    put_i("ip_solid_group", groups);
    invalidate_force_gather_lists();
    set_up_reference();

    end_time = 0.25;
    result_output_interval = history_output_interval = 0.25;
    result_output_curve = history_output_curve = termination_curve = 0;
    for (int32_t& flag : check_mode_flags) flag = 0;
    springback_active = surface_rebuild_state = erosion_pending = contact_update_request = 0;
    output_enabled = 1;
    // A benchmark run without an output folder writes no result states:
    // the bare model has none of the nodal values they hold.
    benchmark_mode = 1;
    output_file_names.folder.clear();
    output_file_names.eroded_elements = file("eroded_elements.info").string();
    // The element phases run for real; the step is a quarter whatever the
    // time step control makes of the bare test model, and the nodal forces
    // are taken before the nodal phases use them up.
    step_phase_observer = [](std::string_view call) {
      if (call == "activation_mask_elements(1)") step_clock.step = 0.25;
      if (call == "update_nodal_accelerations")
        gathered_forces.assign(ra + ip_node_force, ra + ip_node_force + 3 * int64_t{n_nodes});
    };
    exit_program_hook = [](int32_t code) { throw Stop{code}; };
  }
  void TearDown() override {
    element_pass_in_one_loop = false;
    close_output_unit(eroded_elements_unit, false);
    step_phase_observer = nullptr;
    exit_program_hook = nullptr;
    benchmark_mode = 0;
    output_file_names.eroded_elements.clear();
    output_enabled = 1;
    for (int32_t& n : n_element_groups) n = 0;
    surface_rebuild_state = erosion_pending = contact_update_request = element_eroded_in_step = 0;
    invalidate_force_gather_lists();
    ModelTest::TearDown();
  }
  static void run_one_step() {
    testing::internal::CaptureStdout();
    try {
      run_time_loop();
    } catch (const Stop& stop) {
      const std::string screen = testing::internal::GetCapturedStdout();
      FAIL() << "the run stopped with " << stop.code << ":\n" << screen;
    }
    testing::internal::GetCapturedStdout();
  }
  static double* stress(int point) { return ra + ip_hexl_stress + 6 * (point - 1); }
  static inline std::vector<double> gathered_forces;
  static double* force(int node) { return gathered_forces.data() + 3 * (node - 1); }
};

}  // namespace

TEST_F(LoopElements, OneStepLeavesTheElasticStressAndItsNodalForces) {
  const double lambda = 1.02;  // stretch in x of the cube [-1, 1]^3
  deform([&](const double* x) { return std::array<double, 3>{lambda * x[0], x[1], x[2]}; });
  run_one_step();
  EXPECT_EQ(step_count, 1);
  EXPECT_EQ(strain_pass_count, 11) << "10 at the start of a fresh run, one step";
  // The midpoint increment e11 gives the deviatoric strain; the mean
  // dilatation of the linear hexahedron makes the volumetric strain
  // ln(V / V0) = ln(lambda).
  const double e11 = (lambda - 1.0) * (1.0 + 1.0 / lambda) / 2.0;
  const double volumetric = std::log(lambda);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_NEAR(stress(k)[0], 2.0 * shear_modulus * 2.0 / 3.0 * e11 + bulk_modulus * volumetric, 1e-9)
        << "point " << k;
    EXPECT_NEAR(stress(k)[1], -2.0 * shear_modulus / 3.0 * e11 + bulk_modulus * volumetric, 1e-9)
        << "point " << k;
    EXPECT_NEAR(stress(k)[3], 0.0, 1e-12) << "point " << k;
  }
  // A uniform stress in the stretched box: each +x node carries sigma11
  // times a quarter of the face area (4), subtracted as internal force.
  double sum[3] = {};
  for (int node = 1; node <= 8; ++node) {
    const double x = ra[ip_node_ini_coord + 3 * (node - 1)];
    EXPECT_NEAR(force(node)[0], (x > 0 ? -1.0 : 1.0) * stress(1)[0], 1e-9) << "node " << node;
    for (int i = 0; i < 3; ++i) sum[i] += force(node)[i];
  }
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(sum[i], 0.0, 1e-9) << "the forces are in balance";
}

TEST_F(LoopElements, AnElementInvertedInTheStepIsListedAsEroded) {
  deform([](const double* x) { return std::array<double, 3>{-x[0], x[1], x[2]}; });
  run_one_step();
  EXPECT_EQ(ia[ip_hexl_fail], 1);
  EXPECT_EQ(contact_update_request, 1) << "the erosion asks for a contact update";
  std::ifstream list(output_file_names.eroded_elements);
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 17u) << "the header and one row";
  EXPECT_EQ(lines[16], eroded_element_row(31, 7, 0.0, erosion_negative_volume));
  for (int node = 1; node <= 8; ++node)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(force(node)[i], 0.0) << "a failed element has no forces";
}

// The element loops and the stress update run on all cores; the step's
// stresses and nodal forces must not depend on how many.
TEST_F(LoopElements, OneStepGivesTheSameBitsOnOneThreadAndOnAll) {
  const FullTeams full;  // the loops of the small block on all threads
  auto run_with = [&](int threads) {
    build_block(6);
    deform([](const double* x) {
      return std::array<double, 3>{x[0] + 0.01 * std::sin(x[1] + 2 * x[2]),
                                   x[1] + 0.02 * std::cos(x[0] * x[2]), 0.99 * x[2]};
    });
    invalidate_force_gather_lists();
    omp_set_num_threads(threads);
    timers_init();
    run_one_step();
    std::vector<double> result(ra + ip_hexl_stress, ra + ip_hexl_stress + 6 * 8 * 216);
    result.insert(result.end(), gathered_forces.begin(), gathered_forces.end());
    return result;
  };
  const std::vector<double> one = run_with(1);
  const std::vector<double> all = run_with(omp_get_num_procs());
  omp_set_num_threads(omp_get_num_procs());
  ASSERT_EQ(one.size(), all.size());
  double largest = 0.0;
  for (size_t i = 0; i < one.size(); ++i) {
    ASSERT_EQ(one[i], all[i]) << "value " << i;
    largest = std::max(largest, std::fabs(one[i]));
  }
  EXPECT_GT(largest, 0.0) << "the step did work";
}

// A run with nothing between its element phases takes them in one pass
// over the elements. Two steps of a block with elements inverted in the
// step, elements the volumetric-strain limit erodes, one failed and one
// waiting to be reported before the step, with the bulk viscosity: the pass
// on all threads leaves every word of the work arrays, the viscosity's
// pressures, the nodal forces and the eroded-element list of the separate
// phases on one thread, and
// never writes the coordinate gradients' table.
TEST_F(LoopElements, TheOnePassLeavesTheBitsOfTheSeparatePhases) {
  const FullTeams full;
  struct Run {
    std::vector<std::string> calls;
    std::vector<int32_t> ints;
    std::vector<double> reals, pressures, forces;
    std::vector<float> singles;
    std::vector<std::string> eroded;
    bool gradients_untouched = true;
  };
  const int n = 5, count = n * n * n;
  auto run_with = [&](bool separate, int threads) {
    Run out;
    build_block(n);
    deform([](const double* x) {
      // One interior node pushed through its neighbours.
      if (x[0] == 3.0 && x[1] == 3.0 && x[2] == 3.0) return std::array<double, 3>{0.4, 3.0, 3.0};
      const double squeeze = x[0] < 2.5 ? 0.04 * x[0] / 2.5 : 0.0;
      return std::array<double, 3>{x[0] + 0.01 * std::sin(x[1] + 2 * x[2]), x[1] + 0.02 * std::cos(x[0] * x[2]),
                                   (1.0 - squeeze) * x[2]};
    });
    ra[ip_part_rdata + 7] = 0.03;  // volumetric strain at which an element erodes
    set_slot(ra + ip_mat_parm, slot_density, 1.0);  // the viscosity scales with it
    ia[ip_hexl_fail + 10] = 1;
    ia[ip_hexl_fail + 20] = erosion_volumetric_strain;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::fill_n(ra + ip_hexl_dxi_dx, 8 * 9 * count, nan);
    end_time = 0.5;
    static void (*observer)(std::string_view);
    static std::vector<std::string>* calls;
    static bool apart;
    observer = step_phase_observer;
    calls = &out.calls;
    apart = separate;
    step_phase_observer = [](std::string_view call) {
      calls->emplace_back(call);
      // The separate phases as a run takes them where something stands
      // between them: the gradients in their table.
      if (apart) {
        element_pass_in_one_loop = false;
        point_gradients_kept[family_hexl] = true;
      }
      observer(call);
    };
    invalidate_force_gather_lists();
    omp_set_num_threads(threads);
    timers_init();
    run_one_step();
    step_phase_observer = observer;
    for (int64_t i = 0; i < 8 * 9 * count; ++i) out.gradients_untouched = out.gradients_untouched && std::isnan(ra[ip_hexl_dxi_dx + i]);
    // The gradients' table aside, which the separate phases write.
    std::fill_n(ra + ip_hexl_dxi_dx, 8 * 9 * count, 0.0);
    out.ints.assign(ia, ia + ia_used + 1);
    out.reals.assign(ra, ra + ra_used + 1);
    out.singles.assign(sa, sa + sa_used + 1);
    out.pressures = bulk_viscosity_pressure;
    out.forces = gathered_forces;
    close_output_unit(eroded_elements_unit, false);
    std::ifstream list(output_file_names.eroded_elements);
    for (std::string line; std::getline(list, line);) out.eroded.push_back(line);
    return out;
  };
  const Run separate = run_with(true, 1);
  const Run one = run_with(false, omp_get_num_procs());
  omp_set_num_threads(omp_get_num_procs());

  auto has = [](const Run& r, const char* call) { return std::find(r.calls.begin(), r.calls.end(), call) != r.calls.end(); };
  EXPECT_TRUE(has(one, "element_pass"));
  EXPECT_FALSE(has(one, "stress_update_cpu"));
  EXPECT_TRUE(has(separate, "stress_update_cpu"));
  EXPECT_FALSE(has(separate, "element_pass"));
  EXPECT_TRUE(one.gradients_untouched) << "the pass keeps the gradients in the thread's rows";
  EXPECT_FALSE(separate.gradients_untouched);

  // The step did what the comparison needs: erosions of the three kinds,
  // work in the viscosity and forces on the nodes.
  EXPECT_EQ(step_count, 2);
  ASSERT_GT(separate.eroded.size(), 16u + 3u);
  EXPECT_EQ(separate.eroded, one.eroded);
  auto rows_of = [&](int32_t code) {
    const std::string row = eroded_element_row(0, 0, 0.0, code);
    const std::string tail = row.substr(row.size() - 6);
    return std::count_if(separate.eroded.begin() + 16, separate.eroded.end(), [&](const std::string& line) {
      return line.size() == row.size() && line.substr(line.size() - 6) == tail;
    });
  };
  EXPECT_GE(rows_of(erosion_negative_volume), 1) << "inverted in the kinematics";
  EXPECT_GE(rows_of(erosion_volumetric_strain), 2) << "the element waiting, and squeezed ones";
  double largest_q = 0.0;
  for (const double q : separate.pressures) largest_q = std::max(largest_q, std::fabs(q));
  EXPECT_GT(largest_q, 0.0) << "the second step compresses";

  ASSERT_EQ(separate.ints.size(), one.ints.size());
  ASSERT_EQ(separate.reals.size(), one.reals.size());
  ASSERT_EQ(separate.singles.size(), one.singles.size());
  ASSERT_EQ(separate.pressures.size(), one.pressures.size());
  EXPECT_EQ(std::memcmp(separate.ints.data(), one.ints.data(), separate.ints.size() * sizeof(int32_t)), 0);
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < separate.reals.size(); ++i)
    if (std::memcmp(&separate.reals[i], &one.reals[i], sizeof(double)) != 0 && differing++ == 0) first = i;
  EXPECT_EQ(differing, 0u) << "first at ra[" << first << "]";
  EXPECT_EQ(std::memcmp(separate.singles.data(), one.singles.data(), separate.singles.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(separate.pressures.data(), one.pressures.data(), separate.pressures.size() * sizeof(double)), 0);
  ASSERT_EQ(separate.forces.size(), one.forces.size());
  EXPECT_EQ(std::memcmp(separate.forces.data(), one.forces.data(), separate.forces.size() * sizeof(double)), 0);
}

// Which runs take the one pass: a block of linear hexahedra with nothing
// between its phases does, and each setting that puts work between them,
// or a material that must run apart, keeps the separate phases (and the
// gradients' table, which their forces read).
TEST_F(LoopElements, ARunTakesTheOnePassOnlyWhereNothingStandsBetweenThePhases) {
  struct Case {
    const char* what;
    int32_t* setting;
    int32_t material_type;
    bool one_pass;
  };
  const Case cases[] = {
      {"elastic", nullptr, material_type_elastic, true},
      {"Johnson-Cook", nullptr, material_type_johnson_cook, true},
      {"user material", nullptr, material_type_user_first, false},
      {"script material", nullptr, material_type_user_script, false},
      {"explosive", nullptr, material_type_lee_tarver, false},
      {"element processing on the devices", &gpu_element_processing, material_type_elastic, false},
      {"material units on the devices", &gpu_run, material_type_elastic, false},
      {"a trim", &trim_count, material_type_elastic, false},
      {"stiffness damping", &stiffness_damping_on, material_type_elastic, false},
      {"thermal loads", &thermal_active, material_type_elastic, false},
      {"element activation", &activation_count, material_type_elastic, false},
      {"a specimen fit", &n_specimens, material_type_elastic, false},
      {"erosion into particles", &perode_active, material_type_elastic, false},
      {"split groups", &n_split_groups, material_type_elastic, false},
      {"splitting", &splitting_active, material_type_elastic, false},
  };
  build_block(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ia[ip_mat_type] = c.material_type;
    if (c.setting != nullptr) *c.setting = 1;
    decide_point_tables();
    if (c.setting != nullptr) *c.setting = 0;
    EXPECT_EQ(element_pass_in_one_loop, c.one_pass);
    EXPECT_EQ(point_gradients_kept[family_hexl], !c.one_pass);
  }
  ia[ip_mat_type] = material_type_elastic;
  // A family whose groups do not cover its elements runs apart too.
  ia[ip_solid_group + 10 + family_hexl - 1] = element_count[family_hexl];
  decide_point_tables();
  EXPECT_FALSE(element_pass_in_one_loop);
}
