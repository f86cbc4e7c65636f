// The stress job of a device slice with the hypoelastic test unit: one
// group and the pipelined path over several groups give the same bits; the
// erosion codes and every group's failure flags reach the host; rigid
// groups move their temperatures; a type without a unit launches nothing;
// a failed unit launch stops the run naming the kernel.
#include "gpu/stress_job.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gpu/kernels/material_test_elastic.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"
#include "materials/pressure_update.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/material_slots.h"

namespace {

using kernel_test::DeviceArray;

// Runs the stress job on a small synthetic slice and compares the device results, mostly bit for
// bit, with other runs or with the same formulas computed on the host. A Slice folds a per-element
// material list into groups, fills host and device arrays, and hands the job raw pointers to them,
// so it must stay alive and its vectors must keep their storage while a job runs. The fixture
// installs the test unit before a Slice is built, since the constructor asks for each group's unit
// traits. Tests then change groups, record or device arrays between construction and run().
constexpr uint32_t points = 8;  // hexl
constexpr int32_t history_size = 10;

// A hexl slice whose element e has material material_of[e] (all of
// material type `type[m]`, the same parameters), with its device arrays,
// host arrays and job records.
struct Slice {
  // Declared first because members are initialized in declaration order and the arrays below are
  // sized from these two. Three elements give ips = 24.
  uint64_t elements, ips;
  std::vector<MaterialGroup> groups;
  std::vector<double> mat_parm, eos_parm;
  std::vector<int32_t> host_fail;
  // host_history has three entries more than the points need: arrays.host_history points at entry
  // 3, so the tests read value k of the slice as host_history[3 + k].
  std::vector<double> host_stiffness, host_history, staging;
  std::vector<float> host_damage;
  DeviceArray<int32_t> elem_fail, elem_rigid, ip_fail;
  DeviceArray<double> strain, strain_inc, stress, stress_copy, volume0, volume, history, eos_data, stiffness;
  DeviceArray<double> work, shear, bulk, work_c, work_d, temperature;
  DeviceArray<float> damage, energy;
  StressJobArrays arrays;
  StressParam record{};
  StressJobState state;

  // material_of holds 1-based material numbers that index type. limits, if given, holds two values
  // per element, the strain limit and then the volume limit. The three random fields use seed,
  // seed + 1 and seed + 2, so two slices with the same element count and seed start from identical
  // fields however their materials are laid out.
  Slice(const std::vector<int32_t>& material_of, const std::vector<int32_t>& type, uint32_t seed,
        const std::vector<double>& limits = {})
      : elements(material_of.size()),
        ips(elements * points),
        host_fail(elements, 0),
        host_stiffness(6 * elements, 0.0),
        host_history(ips * history_size + 3, 0.0),
        staging(ips, 0.0),
        host_damage(ips, 0.0f),
        elem_fail(elements, 0),
        elem_rigid(rigid_flags(material_of, type)),
        ip_fail(ips, 0),
        strain(random_values(6 * ips, seed, 1e-3)),
        strain_inc(random_values(6 * ips, seed + 1, 1e-4)),
        stress(random_values(6 * ips, seed + 2, 1e6)),
        stress_copy(6 * ips, 0.0),
        volume0(ips, 1e-6),
        volume(ips, 1e-6),
        history(ips * history_size, 0.0),
        eos_data(3 * ips, 0.0),
        stiffness(6 * elements, 0.0),
        work(ips, 0.0),
        shear(ips, 0.0),
        bulk(ips, 0.0),
        work_c(ips, 0.0),
        work_d(ips, 0.0),
        temperature(ips, 0.0),
        damage(ips, 0.0f),
        energy(ips, 0.0f) {
    // Each material gets a row of 100 values. The slot names count from 1, hence the - 1 on each
    // index.
    for (size_t m = 0; m < type.size(); ++m) {
      std::vector<double> row(100, 0.0);
      row[slot_density - 1] = 7800.0;
      row[slot_elastic_shear_modulus - 1] = 80e9;
      row[slot_bulk_modulus - 1] = 160e9;
      row[slot_erosion_flag - 1] = 1.0;
      // High enough that no point fails by default; the material failure test lowers it to 1.0.
      row[test_elastic_failure_slot - 1] = 1e12;
      mat_parm.insert(mat_parm.end(), row.begin(), row.end());
    }
    eos_parm.assign(50, 0.0);
    for (uint64_t e = 0; e < elements; ++e) {
      const int32_t m = material_of[e];
      const double l7 = limits.empty() ? 0.0 : limits[2 * e], l8 = limits.empty() ? 0.0 : limits[2 * e + 1];
      // A group is a run of neighbouring elements with the same material and the same two limits.
      // Materials {1, 1, 2} give groups of two elements and one; a material that returns after
      // another one opens a new group. The exact comparison of doubles is sound because the limits
      // are copied, not computed.
      if (groups.empty() || groups.back().material_index != m - 1 || groups.back().erosion_strain_limit != l7 ||
          groups.back().erosion_volume_limit != l8) {
        MaterialGroup g;
        g.material_type = type[static_cast<size_t>(m - 1)];
        g.material_index = m - 1;
        g.first_element = static_cast<uint32_t>(e);
        // Counted in doubles: element 2 starts at 2 * 8 * 10 = 160.
        g.history_offset = static_cast<int32_t>(e * points * history_size);
        // A rigid group (type 4) keeps one value per point, but the offsets above still advance by
        // 80 per element. A test that wants the next group packed directly behind a rigid one sets
        // that offset itself.
        g.history_size = g.material_type == 4 ? 1 : history_size;
        g.erosion_strain_limit = l7;
        g.erosion_volume_limit = l8;
        g.part_index = m;
        g.traits = material_unit_traits(g.material_type);
        groups.push_back(g);
      }
      groups.back().element_count += 1;
    }
    // Nonzero values from 290 to 306, so an upload is distinguishable from the zeroed device
    // history. The period 17 shares no factor with the 10 values per point, so slot 6 differs
    // between neighbouring points.
    for (size_t i = 0; i < host_history.size(); ++i) host_history[i] = 290.0 + static_cast<double>(i % 17);
    arrays.family = 2;
    arrays.ips_per_element = points;
    arrays.element_count = elements;
    arrays.ip_count = ips;
    arrays.elem_fail = elem_fail.get();
    arrays.elem_rigid = elem_rigid.get();
    arrays.elem_stiffness = stiffness.get();
    arrays.ip_fail = ip_fail.get();
    arrays.strain = strain.get();
    arrays.strain_inc = strain_inc.get();
    arrays.stress = stress.get();
    arrays.stress_copy = stress_copy.get();
    arrays.volume0 = volume0.get();
    arrays.volume = volume.get();
    arrays.history = history.get();
    arrays.eos_data = eos_data.get();
    arrays.ip_work = work.get();
    arrays.ip_shear = shear.get();
    arrays.ip_bulk = bulk.get();
    arrays.ip_work_c = work_c.get();
    arrays.ip_work_d = work_d.get();
    arrays.temperature = temperature.get();
    arrays.ip_damage = damage.get();
    arrays.ip_energy = energy.get();
    arrays.host_history = host_history.data() + 3;  // the slice's history starts inside the host array
    arrays.staging = staging.data();
    // The job sees the vector's own storage. Changing an entry after construction therefore takes
    // effect, while adding a group could move the storage and leave this pointer dangling. The
    // same holds for mat_parm and eos_parm below.
    arrays.groups = groups.data();
    arrays.group_count = static_cast<int32_t>(groups.size());
    arrays.all_rigid = true;
    for (const MaterialGroup& g : groups)
      if (g.material_type != 4) arrays.all_rigid = false;
    record.fail = host_fail.data();
    record.stiffness = host_stiffness.data();
    record.mat_parm = mat_parm.data();
    record.eos_parm = eos_parm.data();
    record.damage = host_damage.data();
    record.thermal = 1;
    record.damage_output = 1;
    record.time_step = 1e-7;
    record.sim_time = 1e-5;
    // Comes after the groups are complete because the state is created for their count.
    create_stress_job_state(state, arrays.group_count, true);
  }
  // The destructor body runs before the members are destroyed, so the state is released while the
  // device arrays still exist.
  ~Slice() { destroy_stress_job_state(state); }

  // One flag per element: materials {1, 1, 2} with types {4, 1} give {1, 1, 0}. Static because the
  // initializer list calls it before the object is complete.
  static std::vector<int32_t> rigid_flags(const std::vector<int32_t>& material_of, const std::vector<int32_t>& type) {
    std::vector<int32_t> out;
    for (int32_t m : material_of) out.push_back(type[static_cast<size_t>(m - 1)] == 4 ? 1 : 0);
    return out;
  }
  // Values between -scale and scale from a generator seeded anew on each call, so the same n, seed
  // and scale repeat the same numbers. The tests rely on this to give two slices equal inputs.
  static std::vector<double> random_values(size_t n, uint32_t seed, double scale) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = scale * u(random);
    return v;
  }
  void run() { run_stress_job(arrays, record, state); }
};

// Sets up the kernel device and the test unit for types 1, 2 and 7. Types that a test needs beyond
// these, such as 3, must be installed separately.
class StressJob : public testing::Test {
 protected:
  void SetUp() override {
    kernel_test::use_kernel_device();
    for (int32_t t : {1, 2, 7}) install_test_elastic_unit(t);
  }
  // Units, deferred streams, devices and the thread budget are settings outside the test object.
  // They are put back here so that a test may change them without cleaning up, even when one of
  // its assertions ends it early.
  void TearDown() override {
    for (int32_t t : {1, 2, 7}) install_test_elastic_unit(t, false);
    device_emulation::set_deferred_streams(false);
    device_emulation::configure_devices({});
    device_emulation::set_kernel_thread_budget(2);
  }
};

// The single group of the first layout is the reference. All layouts share seed 7 and five
// identical material rows, so only the division into groups and the deferred streams differ, and
// exact equality can be demanded.
TEST_F(StressJob, OneGroupAndThePipelinedGroupsGiveTheSameResults) {
  // Ten elements: one material, then five materials of equal parameters
  // (five groups), then two; the pipelined runs with deferred streams.
  const std::vector<std::vector<int32_t>> layouts = {
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}};
  std::vector<std::vector<double>> stresses, snapshots, stiffness, histories;
  std::vector<std::vector<float>> energies, damages;
  for (size_t l = 0; l < layouts.size(); ++l) {
    device_emulation::set_deferred_streams(l > 0);
    Slice s(layouts[l], {1, 1, 1, 1, 1}, 7);
    // Checks the grouping itself: without 5 and 2 groups the comparison would not reach the path
    // over several groups.
    ASSERT_EQ(s.groups.size(), l == 0 ? 1u : l == 1 ? 5u : 2u);
    // The second step starts from the stresses and the job state that the first one left, so reuse
    // of the state is covered too.
    for (int step = 0; step < 2; ++step) s.run();
    stresses.push_back(s.stress.read());
    snapshots.push_back(s.stress_copy.read());
    stiffness.push_back(s.host_stiffness);
    histories.push_back(s.host_history);
    energies.push_back(s.energy.read());
    damages.push_back(s.host_damage);
  }
  for (size_t l = 1; l < layouts.size(); ++l) {
    EXPECT_EQ(stresses[l], stresses[0]) << l;
    // The snapshot is compared with the reference's final stress, not with its snapshot: after a
    // pipelined run the copy must hold the updated stresses.
    EXPECT_EQ(snapshots[l], stresses[0]) << l;
    EXPECT_EQ(stiffness[l], stiffness[0]) << l;
    EXPECT_EQ(histories[l], histories[0]) << l;
    EXPECT_EQ(energies[l], energies[0]) << l;
    EXPECT_EQ(damages[l], damages[0]) << l;
  }
  // The unit ran: the stiffness records hold G and K, the energies moved.
  EXPECT_EQ(stiffness[0][0], 80e9);
  EXPECT_EQ(stiffness[0][1], 160e9);
  EXPECT_NE(energies[0][0], 0.0f);
}

TEST_F(StressJob, SameBitsOnOneAndTwoKernelThreads) {
  std::vector<std::vector<double>> stresses;
  std::vector<std::vector<float>> energies;
  for (int32_t threads : {1, 2}) {
    // Set before the slice is built and run. Exact equality below means that the split of the
    // points over threads may not affect a result, for short groups of three elements or for the
    // long last one.
    device_emulation::set_kernel_thread_budget(threads);
    Slice s({1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 1}, 23);
    s.run();
    stresses.push_back(s.stress.read());
    energies.push_back(s.energy.read());
  }
  EXPECT_EQ(stresses[0], stresses[1]);
  EXPECT_EQ(energies[0], energies[1]);
}

// Rebuilds the expected energy on the host in two calls over the same strain increments and
// volumes, one with the stress before the run and one with the stress after it. A half taken twice
// or left out would break the equality.
TEST_F(StressJob, EnergyTakesTheStressBeforeAndAfterTheUpdateOnce) {
  Slice s({1, 1, 2}, {1, 1}, 17);
  // Must be read before run(), which overwrites the stresses on the device.
  const std::vector<double> before = s.stress.read(), deps = s.strain_inc.read(), volume = s.volume.read();
  s.run();
  const std::vector<double> after = s.stress.read();
  std::vector<float> energy(s.ips, 0.0f);
  double total = 0.0;
  add_internal_energy(before.data(), deps.data(), volume.data(), energy.data(), total, static_cast<int64_t>(s.ips),
                      StressWorkEnd::start);
  add_internal_energy(after.data(), deps.data(), volume.data(), energy.data(), total, static_cast<int64_t>(s.ips),
                      StressWorkEnd::end);
  EXPECT_EQ(s.energy.read(), energy);
  // A job whose energies have not started takes only the second half.
  Slice fresh({1, 1, 2}, {1, 1}, 17);
  // The same seed gives this slice the inputs of s, so the final stress of s also serves for its
  // expected second half.
  fresh.state.energy_started = false;
  fresh.run();
  std::vector<float> half(s.ips, 0.0f);
  add_internal_energy(after.data(), deps.data(), volume.data(), half.data(), total, static_cast<int64_t>(s.ips),
                      StressWorkEnd::end);
  EXPECT_EQ(fresh.energy.read(), half);
}

TEST_F(StressJob, ErosionCodesAndEveryGroupsFlagsReachTheHost) {
  // Element 0: geometric strain limit; 1: volumetric limit; 2: an increment
  // above 1; 3 (material type 7): geometric limit; 4 intact.
  const std::vector<double> limits = {1e-6, 0, 0, 1e-6, 0, 0, 1e-6, 0, 0, 0};
  // The limits are pairs, strain then volume, one pair per element. Five different materials make
  // five groups of one element, so each flag has to come back from a group of its own.
  Slice s({1, 2, 3, 4, 5}, {1, 1, 1, 7, 1}, 3, limits);
  // Both fields are replaced entirely, so the random values of the constructor cannot trip a
  // limit; only the entries set below can.
  std::vector<double> strain(6 * s.ips, 0.0), inc(6 * s.ips, 0.0);
  strain[0] = 1e-3;                       // element 0, deviatoric
  // Component c of point p is at 6 * p + c, so 6 * 8 = 48 starts element 1. Three equal normal
  // strains have no deviatoric part and a trace of 3e-3, well above the limit of 1e-6.
  for (int c = 0; c < 3; ++c) strain[6 * points + static_cast<size_t>(c)] = 1e-3;  // element 1, volumetric
  // Index 100 is component 4 of point 16, the first point of element 2. This element has no limits
  // set, so its code comes from the size of the increment alone.
  inc[6 * 2 * points + 4] = 1.5;          // element 2
  // Negative on purpose of the case: a compressive strain reaches the geometric limit just as a
  // tensile one does.
  strain[6 * 3 * points + 1] = -1e-3;     // element 3
  check_cuda(cudaMemcpy(s.strain.get(), strain.data(), strain.size() * 8, cudaMemcpyHostToDevice), __FILE__, __LINE__);
  check_cuda(cudaMemcpy(s.strain_inc.get(), inc.data(), inc.size() * 8, cudaMemcpyHostToDevice), __FILE__, __LINE__);
  s.run();
  // Code 2 is the geometric limit, 3 the volumetric one, 8 the large increment and 0 an intact
  // element. One point of the eight was loaded in each eroded element, so a single point is enough
  // to set the flag.
  EXPECT_EQ(s.host_fail, (std::vector<int32_t>{2, 3, 8, 2, 0}));
}

TEST_F(StressJob, MaterialFailureErodesThroughTheUnitAndComesBack) {
  Slice s({1, 1}, {1}, 5);
  // Takes effect although the slice is already built, because record.mat_parm points into this
  // vector.
  s.mat_parm[test_elastic_failure_slot - 1] = 1.0;  // every point fails
  s.run();
  // A failure found by the unit itself has its own code, 4, distinct from the strain and increment
  // codes.
  EXPECT_EQ(s.host_fail, (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(s.host_damage[0], 1.0f);
}

TEST_F(StressJob, RigidGroupsMoveTheirTemperaturesIntoTheirDeviceHistory) {
  Slice s({1, 1, 2}, {4, 1}, 9);
  s.groups[0].history_size = 1;
  // Packs the elastic group directly behind the rigid one: two rigid elements take 2 * 8 * 1 = 16
  // values, so it starts at 16 instead of the constructor's 160.
  s.groups[1].history_offset = 2 * points;
  // Kept from before the run because the job writes temperatures back into the host history.
  const std::vector<double> host_before = s.host_history;
  const std::vector<double> stress_before = s.stress.read();
  s.run();
  const std::vector<double> device = s.history.read();
  for (uint64_t k = 0; k < 2 * points; ++k) EXPECT_EQ(device[k], host_before[3 + k]) << k;
  // The elastic group's unit had its temperatures in its history slot 6.
  for (uint64_t k = 0; k < points; ++k) EXPECT_EQ(device[2 * points + 10 * k + 6], host_before[3 + 2 * points + 10 * k + 6]);
  // The temperatures went back unchanged; the rigid points kept their stress.
  for (uint64_t k = 0; k < 2 * points; ++k) EXPECT_EQ(s.host_history[3 + k], host_before[3 + k]);
  const std::vector<double> stress_after = s.stress.read();
  for (size_t c = 0; c < 6 * 2 * points; ++c) EXPECT_EQ(stress_after[c], stress_before[c]);
  // Without the thermal flag nothing moves.
  Slice cold({1, 1, 2}, {4, 1}, 9);
  cold.groups[0].history_size = 1;
  cold.groups[1].history_offset = 2 * points;
  cold.record.thermal = 0;
  cold.run();
  // The device history starts at zero and the host values are at least 290, so any upload would
  // show here.
  const std::vector<double> untouched = cold.history.read();
  for (uint64_t k = 0; k < 2 * points; ++k) EXPECT_EQ(untouched[k], 0.0) << k;
}

TEST_F(StressJob, TemperatureUploadReachesOnlyGroupsThatKeepOne) {
  // Element 0 elastic (slot 6), element 1 granular (no temperature), element 2 rigid.
  Slice s({1, 2, 3}, {1, 7, 4}, 19);
  s.groups[2].history_size = 1;
  // Equal to 160, leaving 80 history values for each of the two elements in front.
  s.groups[2].history_offset = 2 * points * history_size;
  // Called directly instead of through run(), so no unit launch touches the arrays and they show
  // just what the upload wrote.
  set_group_temperatures(s.arrays);
  const std::vector<double> t = s.temperature.read(), h = s.history.read();
  for (uint64_t k = 0; k < points; ++k) {
    const double elastic = s.host_history[3 + 10 * k + 6];
    EXPECT_EQ(t[k], elastic);
    EXPECT_EQ(h[10 * k + 6], elastic);
    EXPECT_EQ(t[points + k], 0.0);  // granular: nothing
    EXPECT_EQ(t[2 * points + k], s.host_history[3 + 2 * points * history_size + k]);
    EXPECT_EQ(h[2 * points * history_size + k], t[2 * points + k]);
  }
  // The granular element's whole history, values 80 to 159, must stay zero, not only its slot 6.
  for (uint64_t k = points * history_size; k < 2 * points * history_size; ++k) EXPECT_EQ(h[k], 0.0);
}

TEST_F(StressJob, ATypeWithoutARowLaunchesNothing) {
  // The fixture installs no unit for type 9. The job must return normally, leaving the stresses
  // and the zeroed stiffness (six values for each of two elements) as they were.
  Slice s({1, 1}, {9}, 11);
  const std::vector<double> before = s.stress.read();
  s.run();
  EXPECT_EQ(s.stress.read(), before);
  EXPECT_EQ(s.host_stiffness, std::vector<double>(12, 0.0));
}

TEST_F(StressJob, AFailedUnitLaunchStopsNamingTheKernel) {
  // The block runs in a child process, so the injected error and the fake services do not carry
  // over into later tests.
  EXPECT_EXIT(
      {
        gpu_test::use_fake_services();
        Slice s({1, 2}, {1, 1}, 13);
        device_emulation::inject_error("kernel_mat_test_elastic", 2, cudaErrorLaunchFailure);
        s.run();
      },
      testing::ExitedWithCode(1), "CUDA error: kernel_mat_test_elastic in file <");
}

}  // namespace

namespace {

// The stress job's equation-of-state path against the host's pressure
// update of the same unit stresses: the test unit as material type 3 (a
// type that takes an equation of state), Gruneisen, two steps.
class StressJobEos : public StressJob {
 protected:
  // Saves the clock and the volume work flag, which the test overwrites to run the host formulas,
  // after the base class has set up the device. TearDown restores them before the base class
  // cleans up.
  void SetUp() override {
    StressJob::SetUp();
    install_test_elastic_unit(3);
    sim_time_ = sim_time;
    time_step_ = time_step;
    work_ = eos_volume_work_active;
  }
  void TearDown() override {
    install_test_elastic_unit(3, false);
    step_clock.time = sim_time_;
    step_clock.step = time_step_;
    eos_volume_work_active = work_;
    StressJob::TearDown();
  }
  double sim_time_ = 0.0, time_step_ = 0.0;
  int32_t work_ = 0;
};

TEST_F(StressJobEos, PressureAndStiffnessWordsAsTheHostForms) {
  Slice s({1, 1, 1}, {3}, 21);
  s.groups[0].eos_id = 1;
  s.groups[0].history_size = 26;
  s.groups[0].history_offset = 0;
  // Makes the group deliver its stiffness words, which are compared with the host's below.
  s.groups[0].traits.writes_stiffness = true;
  s.eos_parm[0] = 1.5;
  s.eos_parm[1] = 2.0;
  const int32_t eos_types[] = {eos_gruneisen};
  s.arrays.eos_types = eos_types;
  s.arrays.has_eos = true;
  s.arrays.history = nullptr;  // the metal layout's history is not the test unit's
  // 26 values per point need 624 doubles for 24 points, while the slice's own history holds 240.
  // This array must live until the last run.
  DeviceArray<double> metal_history(s.ips * 26, 0.0);
  s.arrays.history = metal_history.get();
  // The host history is laid out for 10 values per point and is too short to be indexed with 26,
  // so temperatures are kept out of this job.
  s.record.thermal = 0;
  // Volumes within 10 % of the initial ones, energies and third values.
  const std::vector<double> v = Slice::random_values(s.ips, 5, 0.1);
  std::vector<double> volume(s.ips), eos(3 * s.ips);
  for (uint64_t i = 0; i < s.ips; ++i) {
    // Gives volumes between 0.9e-6 and 1.1e-6 around the initial 1e-6, so some points are
    // compressed and others expanded.
    volume[i] = 1e-6 * (1.0 + v[i]);
    eos[i] = 1e6 * v[i];
    eos[s.ips + i] = 2.0 + v[i];
    eos[2 * s.ips + i] = 1e3 * v[i];
  }
  check_cuda(cudaMemcpy(s.volume.get(), volume.data(), s.ips * 8, cudaMemcpyHostToDevice), __FILE__, __LINE__);
  check_cuda(cudaMemcpy(s.eos_data.get(), eos.data(), 3 * s.ips * 8, cudaMemcpyHostToDevice), __FILE__, __LINE__);
  std::vector<double> stress = s.stress.read(), words(6 * s.elements, 0.0);
  const std::vector<double> deps = s.strain_inc.read();
  std::vector<double> host_eos(3 * s.ips);  // point after point
  // The device stores three blocks of ips values, the host three values per point. With 24 points,
  // value 1 of point 5 moves from index 29 to index 16.
  for (uint64_t i = 0; i < s.ips; ++i)
    for (int q = 0; q < 3; ++q) host_eos[3 * i + static_cast<uint64_t>(q)] = eos[static_cast<uint64_t>(q) * s.ips + i];
  // Gives the host formulas the same time and step as the job's record.
  step_clock.time = s.record.sim_time;
  step_clock.step = s.record.time_step;
  eos_volume_work_active = 1;
  const double g = 80e9, k = 160e9;
  for (int step = 0; step < 2; ++step) {
    s.run();
    // Called once before the pressure update and once after it, with the same increments and
    // volumes. Both calls change host_eos, so their places around the update must be kept.
    eos_volume_work(deps.data(), volume.data(), host_eos.data(), static_cast<int64_t>(s.ips));
    for (uint64_t e = 0; e < s.elements; ++e) {
      // k2 is formed anew over the points of each element, while k3 starts from 0.99 of the
      // element's value of the previous step, which is zero in the first step.
      double k2 = 0.0, k3 = 0.99 * words[6 * e + 2];
      for (uint64_t p = 0; p < points; ++p) {
        const uint64_t i = e * points + p;
        double* x = stress.data() + 6 * i;
        const double* d = deps.data() + 6 * i;
        const double tr = d[0] + d[1] + d[2];
        const double m = tr / 3.0;
        // Deviatoric part times 2G plus trace times K. For d = (3e-4, 0, 0) the trace is 3e-4 and
        // the mean 1e-4, so x[0] grows by 3.2e7 + 4.8e7 = 8e7 and x[1] by -1.6e7 + 4.8e7 = 3.2e7.
        // The results are compared exactly, so even reordering this arithmetic can break the test.
        for (int c = 0; c < 3; ++c) x[c] += 2.0 * g * (d[c] - m) + k * tr;
        // The factor is G, not 2G: the shear increments count as engineering strains.
        for (int c = 3; c < 6; ++c) x[c] += g * d[c];
        // Needs the stress after the elastic step, and carries k2 and k3 from point to point
        // through the element.
        pressure_bulk_viscosity(x, d, volume[i], 1e-6, eos_gruneisen, s.eos_parm.data(), s.mat_parm.data(),
                                host_eos.data() + 3 * i, false, k2, k3);
      }
      words[6 * e + 0] = g;
      words[6 * e + 1] = k2;
      words[6 * e + 2] = k3;
    }
    eos_volume_work(deps.data(), volume.data(), host_eos.data(), static_cast<int64_t>(s.ips));
    EXPECT_EQ(s.stress.read(), stress) << step;
    const std::vector<double> device_eos = s.eos_data.read();
    // Only the first two of the three values per point are compared.
    for (uint64_t i = 0; i < s.ips; ++i)
      for (uint64_t q = 0; q < 2; ++q) EXPECT_EQ(device_eos[q * s.ips + i], host_eos[3 * i + q]) << step << " " << i;
    for (uint64_t e = 0; e < s.elements; ++e)
      for (int w = 0; w < 3; ++w)
        EXPECT_EQ(s.host_stiffness[6 * e + static_cast<uint64_t>(w)], words[6 * e + static_cast<uint64_t>(w)])
            << step << " " << e << " " << w;
  }
  EXPECT_GT(words[2], 0.0);  // compression somewhere: the viscous term came in
}

}  // namespace
