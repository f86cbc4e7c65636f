// The common material kernels and the equation-of-state unit on an
// emulated device: stiffness bounds, failure check, extraction and thermal
// exchange, elastic trial stress, and the pressure update against the
// host's laws.
#include "gpu/kernels/material_global.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/material_eos.h"
#include "gpu/kernels/material_test_elastic.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"
#include "maths/equation_of_state.h"

namespace {

using kernel_test::DeviceArray;

class MaterialKernels : public testing::Test {
 protected:
  void SetUp() override { kernel_test::use_kernel_device(); }
  void TearDown() override {
    device_emulation::configure_devices({});
    device_emulation::set_kernel_thread_budget(2);
  }
};

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Point values v(e, p) of `elements` elements of a family.
std::vector<double> point_values(uint64_t family, uint64_t elements, double (*v)(uint64_t, uint64_t)) {
  const uint64_t nip = material_family_shape(family).points;
  std::vector<double> out;
  for (uint64_t e = 0; e < elements; ++e)
    for (uint64_t p = 0; p < nip; ++p) out.push_back(v(e, p));
  return out;
}

TEST_F(MaterialKernels, StiffnessBoundsOfEveryFamilyTouchOnlyTheirSlot) {
  for (uint64_t family = 1; family <= 9; ++family) {
    const uint64_t nip = material_family_shape(family).points;
    const uint64_t elements = 2 * material_family_shape(family).block / nip + 1;  // three blocks
    const uint64_t n = nip * elements;
    // The largest value at the last point, the smallest at the middle one.
    DeviceArray<double> values(point_values(family, elements, [](uint64_t e, uint64_t p) {
      return static_cast<double>(e) + 0.01 * static_cast<double>(p);
    }));
    std::vector<double> records(6 * elements, -7.0);
    DeviceArray<double> stiffness(records);
    launch_mat_stiff_max(values.get(), stiffness.get(), 1, nip, n, family, nullptr);
    launch_mat_stiff_min(values.get(), stiffness.get(), 3, nip, n, family, nullptr);
    const std::vector<double> got = stiffness.read();
    for (uint64_t e = 0; e < elements; ++e)
      for (int s = 0; s < 6; ++s) {
        const double expected = s == 1   ? static_cast<double>(e) + 0.01 * static_cast<double>(nip - 1)
                                : s == 3 ? static_cast<double>(e)
                                         : -7.0;
        EXPECT_DOUBLE_EQ(got[6 * e + static_cast<uint64_t>(s)], expected) << family << " " << e << " " << s;
      }
  }
}

TEST_F(MaterialKernels, StiffnessBoundEdgeCases) {
  // hexl: a NaN point is ignored by the min; the elastic bound takes slot 3
  // from the first point though the second is larger.
  std::vector<double> v = {5, nan_value, 3, 4, 6, 7, 8, 9};
  DeviceArray<double> values(v), weight(std::vector<double>{1, 2, 0, 0, 0, 0, 0, 0});
  DeviceArray<double> stiffness(std::vector<double>(6, -1.0));
  launch_mat_stiff_min(values.get(), stiffness.get(), 2, 8, 8, 2, nullptr);
  EXPECT_EQ(stiffness.read()[2], 3.0);
  launch_mat_stiff_max_elastic(values.get(), values.get(), weight.get(), stiffness.get(), 8, 8, 2);
  EXPECT_EQ(stiffness.read(), (std::vector<double>{9, 9, 3, 1, -1, -1}));
  // tetl: the point's value itself; a family outside 1..9 changes nothing.
  DeviceArray<double> one(std::vector<double>{2.5}), record(std::vector<double>(6, 0.0));
  launch_mat_stiff_max(one.get(), record.get(), 0, 1, 1, 1, nullptr);
  launch_mat_stiff_max(one.get(), record.get(), 1, 1, 1, 10, nullptr);
  launch_mat_stiff_max(one.get(), record.get(), 2, 1, 1, 0, nullptr);
  EXPECT_EQ(record.read(), (std::vector<double>{2.5, 0, 0, 0, 0, 0}));
}

TEST_F(MaterialKernels, FailureCheckNeedsAQuarterOfThePoints) {
  const struct {
    uint64_t family, needed;
  } families[] = {{1, 1}, {2, 2}, {3, 1}, {4, 6}, {5, 2}, {6, 16}, {7, 1}, {8, 2}, {9, 7}};
  for (const auto& f : families) {
    const uint64_t nip = material_family_shape(f.family).points;
    // Element 0: one short of the threshold; 1: at it; 2: at it but already
    // reported (1); 3: pending (4) with no failed point; 4: -3 below it.
    std::vector<int32_t> ip(5 * nip, 0), el = {0, 0, 1, 4, -3};
    for (uint64_t k = 0; k + 1 < f.needed; ++k) ip[k] = 1;
    for (uint64_t k = 0; k < f.needed; ++k) ip[nip + k] = ip[2 * nip + k] = 1;
    DeviceArray<int32_t> ip_fail(ip), elem_fail(el);
    launch_mat_check_failure(ip_fail.get(), elem_fail.get(), nip, 5 * nip, f.family);
    EXPECT_EQ(elem_fail.read(), (std::vector<int32_t>{0, 4, 1, 4, 0})) << f.family;
  }
  // A point flag of 2 counts as two failed points (hexl).
  std::vector<int32_t> ip(8, 0);
  ip[3] = 2;
  DeviceArray<int32_t> ip_fail(ip), elem_fail(std::vector<int32_t>{0});
  launch_mat_check_failure(ip_fail.get(), elem_fail.get(), 8, 8, 2);
  EXPECT_EQ(elem_fail.read()[0], 4);
}

TEST_F(MaterialKernels, ExtractionAndThermalExchangeAtTheTypesSlots) {
  // Three points of type 1 (10 values, damage 7, temperature 6).
  std::vector<double> history(30, 0.0);
  for (int p = 0; p < 3; ++p) {
    history[10 * p + 7] = 0.1 * (p + 1);
    history[10 * p + 6] = 300.0 + p;
  }
  DeviceArray<double> h(history), t(std::vector<double>{1, 2, 3});
  DeviceArray<float> damage(3, -1.0f), eps(3, -1.0f);
  launch_mat_extract_damage(damage.get(), h.get(), 3, 1, nullptr);
  EXPECT_EQ(damage.read(), (std::vector<float>{0.1f, 0.2f, static_cast<float>(0.3)}));
  // No plastic strain of type 1, no damage of type 9: nothing launched or written.
  launch_mat_extract_eps(eps.get(), h.get(), 3, 1, nullptr);
  launch_mat_extract_damage(eps.get(), h.get(), 3, 9, nullptr);
  EXPECT_EQ(eps.read(), (std::vector<float>(3, -1.0f)));
  launch_mat_extract_thermal(t.get(), h.get(), 3, 1, nullptr);
  EXPECT_EQ(t.read(), (std::vector<double>{300, 301, 302}));
  DeviceArray<double> hot(std::vector<double>{500, 501, 502});
  launch_mat_modify_thermal(hot.get(), h.get(), 3, 1, nullptr);
  const std::vector<double> after = h.read();
  EXPECT_EQ(after[6], 500.0);
  EXPECT_EQ(after[26], 502.0);
  EXPECT_EQ(after[27], 0.1 * 3);
  // Type 4: the history is the temperature.
  DeviceArray<double> rigid(std::vector<double>{0, 0});
  launch_mat_modify_thermal(hot.get(), rigid.get(), 2, 4, nullptr);
  EXPECT_EQ(rigid.read(), (std::vector<double>{500, 501}));
  // Types whose host damage is not the crack damage: 51 from its damage.
  std::vector<double> concrete(19, 0.0);
  concrete[7] = 0.25;
  concrete[2] = 0.75;
  DeviceArray<double> c(concrete);
  launch_mat_extract_damage(damage.get(), c.get(), 1, 51, nullptr);
  EXPECT_EQ(damage.read()[0], 0.25f);
}

TEST_F(MaterialKernels, ElasticTrialStressCases) {
  const double g = 10.0, k = 20.0, dt = 0.5, a = 1e-3, gamma = 2e-3;
  // Point 0 volumetric, point 1 pure shear, element 1 (point 2) failed.
  DeviceArray<int32_t> fail(std::vector<int32_t>{0, 0, 1});
  DeviceArray<double> deps(std::vector<double>{a, a, a, 0, 0, 0, 0, 0, 0, gamma, 0, 0, 1, 1, 1, 1, 1, 1});
  auto run = [&](auto launch) {
    DeviceArray<double> stress(18, 0.0), rate(3, -1.0);
    launch(stress.get(), rate.get());
    return std::make_pair(stress.read(), rate.read());
  };
  auto [s1, r1] = run([&](double* s, double* r) {
    launch_mat_elastic_update(fail.get(), deps.get(), s, r, g, k, dt, true, 1, 3, nullptr);
  });
  EXPECT_NEAR(s1[0], 3 * k * a, 1e-15);
  EXPECT_EQ(s1[3], 0.0);
  EXPECT_EQ(r1[0], 0.0);
  EXPECT_NEAR(s1[9], g * gamma, 1e-18);
  EXPECT_NEAR(r1[1], gamma / (std::sqrt(3.0) * dt), 1e-15);
  for (int c = 12; c < 18; ++c) EXPECT_EQ(s1[static_cast<size_t>(c)], 0.0);
  EXPECT_EQ(r1[2], -1.0);
  auto [s2, r2] = run([&](double* s, double* r) {
    launch_mat_elastic_update_deviatoric(fail.get(), deps.get(), s, r, g, 1, 3, nullptr);
  });
  EXPECT_EQ(s2[0], 0.0);
  EXPECT_DOUBLE_EQ(r2[0], 3 * a);
  EXPECT_EQ(r2[2], -1.0);
  auto [s3, r3] = run([&](double* s, double* r) {
    launch_mat_elastic_update(fail.get(), deps.get(), s, r, g, k, dt, false, 1, 3, nullptr);
  });
  EXPECT_EQ(s3, s1);
  EXPECT_EQ(r3, (std::vector<double>(3, -1.0)));
  auto [s4, r4] = run([&](double* s, double*) {
    launch_mat_elastic_update_foam(fail.get(), deps.get(), s, g, k, 1, 3, nullptr);
  });
  EXPECT_EQ(s4, s1);
  // Per-point moduli from the history (22 values a point).
  std::vector<double> history(66, 0.0);
  for (int p = 0; p < 3; ++p) {
    history[22 * p + 1] = g;
    history[22 * p + 2] = k;
  }
  DeviceArray<double> h(history);
  auto [s5, r5] = run([&](double* s, double* r) {
    launch_mat_elastic_update_jc_field(fail.get(), deps.get(), s, r, h.get(), dt, 1, 3, nullptr);
  });
  EXPECT_EQ(s5, s1);
  EXPECT_EQ(r5, r1);
}

// The pressure update of one point on the device against the shared law.
struct EosCase {
  int32_t type;
  double eos[3];
  double v_over_v0;
  double energy;
  double trace;  // of the strain increment
  double sim_time;
};

TEST_F(MaterialKernels, ThreeEquationOfStateLawsMatchTheHostsPressure) {
  const double rho = 7800.0, k = 160e9, g = 80e9, dt = 1e-7, v0 = 1e-6;
  const EosCase cases[] = {
      {eos_gruneisen, {1.5, 2.0, 0.0}, 0.9, 5.0, -1e-4, 1e-5},    // compression, viscosity
      {eos_gruneisen, {1.5, 2.0, 1e-3}, 1.1, 5.0, 1e-4, 1e-5},    // expansion: energy term, no viscosity
      {eos_gruneisen, {80.0, 2.0, 0.0}, 0.95, 0.0, -1e-4, 0.0},   // S mu capped at 0.99, time 0
      {eos_gruneisen, {0.0, 0.0, 0.0}, 1.2, 0.0, 0.0, 1e-5},      // logarithmic law in expansion
      {eos_gruneisen, {0.0, 0.0, 0.0}, 0.8, 0.0, -1e-5, 1e-5},    // and in compression
      {eos_polynomial, {1e10, 0.5, 0.2}, 0.9, 3.0, -1e-4, 1e-5},
      {eos_polynomial, {1e10, 0.5, 0.2}, 1.05, 3.0, 1e-4, 1e-5},
      {eos_tait, {7.0, 0.0, 0.0}, 0.97, 0.0, -1e-4, 1e-5},
      {eos_tait, {7.0, 0.0, 0.0}, 1.02, 0.0, 1e-4, 1e-5},
  };
  for (const EosCase& c : cases) {
    const double v = c.v_over_v0 * v0;
    const std::vector<double> stress0 = {1e8, 2e8, 3e8, 4e7, 5e7, 6e7};
    const std::vector<double> deps0 = {c.trace / 3, c.trace / 3, c.trace / 3, 0, 0, 0};
    EosBlock block;
    block.eos_type = c.type;
    for (int q = 0; q < 3; ++q) block.eos[q] = c.eos[q];
    block.density = rho;
    block.bulk_modulus = k;
    block.shear_modulus = g;
    block.sim_time = c.sim_time;
    block.time_step = dt;
    DeviceArray<int32_t> fail(1, 0);
    DeviceArray<double> deps(deps0), stress(stress0), volume(1, v), volume0(1, v0);
    DeviceArray<double> eos_data(std::vector<double>{0.0, c.energy, 1e5});
    DeviceArray<double> s1(1, 0.0), s2(1, 0.0), record(std::vector<double>{0, 0, 100.0, 0, 0, 0});
    launch_eos_pressure(block, fail.get(), deps.get(), stress.get(), volume.get(), volume0.get(), eos_data.get(),
                        nullptr, s1.get(), s2.get(), record.get(), 1, 1, 1, 1, nullptr);
    // The law itself, as the host evaluates it.
    const EosState law = eos_pressure(c.type, c.eos, k, c.v_over_v0, c.energy, v);
    double p = law.pressure;
    double viscous = 0.0;
    if (c.sim_time != 0.0 && c.trace < 0.0) {
      const double r = c.trace / dt;
      const double l = c.type == eos_gruneisen && c.eos[2] != 0.0 ? c.eos[2] : std::cbrt(v);
      const double q = bulk_viscosity_coefficient(r, l, std::sqrt(k / rho), rho);
      p += q * std::fabs(r);
      viscous = q * std::sqrt(c.v_over_v0 / (rho * g));
    }
    p += 1e5;
    const std::vector<double> got = eos_data.read();
    const std::string label = std::to_string(c.type) + " " + std::to_string(c.v_over_v0);
    EXPECT_NEAR(got[0], p, 1e-12 * std::fabs(p)) << label;
    const std::vector<double> s = stress.read();
    const double mean = 2e8;
    for (int q = 0; q < 3; ++q)
      EXPECT_NEAR(s[static_cast<size_t>(q)], stress0[static_cast<size_t>(q)] - mean - p, 1e-12 * std::fabs(p) + 1e-6)
          << label;
    EXPECT_EQ(s[3], 4e7);
    const std::vector<double> words = record.read();
    EXPECT_NEAR(words[1], std::max(0.0, law.modulus), 1e-12 * std::fabs(law.modulus)) << label;
    // Word 3 is held at 0.99 of the step before unless the viscous term is larger.
    EXPECT_NEAR(words[2], std::max(99.0, viscous), 1e-12 * std::max(99.0, viscous)) << label;
  }
}

TEST_F(MaterialKernels, EquationOfStateEdgeCases) {
  EosBlock block;
  block.eos_type = eos_gruneisen;
  block.eos[0] = 1.5;
  block.eos[1] = 2.0;
  block.density = 1000.0;
  block.bulk_modulus = 1e9;
  block.shear_modulus = 1e8;
  block.sim_time = 1.0;
  block.time_step = 1e-6;
  block.history_length = 10;
  block.damage_slot = 7;
  block.failed_compression_only = 1;
  // Two tetl elements: 0 at V = V0 with damage 1 (no tension) in expansion,
  // 1 failed: left as it was.
  std::vector<double> history(20, 0.0);
  history[7] = 1.0;
  DeviceArray<int32_t> fail(std::vector<int32_t>{0, 1});
  DeviceArray<double> deps(std::vector<double>{1e-4, 0, 0, 0, 0, 0, -1e-3, 0, 0, 0, 0, 0});
  DeviceArray<double> stress(std::vector<double>{3, 3, 3, 0, 0, 0, 9, 9, 9, 0, 0, 0});
  DeviceArray<double> volume(2, 1.0), volume0(2, 1.0), h(history);
  DeviceArray<double> eos_data(std::vector<double>{7, 8, -4e9, 0, 0, 0});  // stride 2
  DeviceArray<double> s1(2, 0.0), s2(2, 0.0);
  DeviceArray<double> record(std::vector<double>{0, 5, 50, 0, 0, 0, 0, 6, 60, 0, 0, 0});
  launch_eos_pressure(block, fail.get(), deps.get(), stress.get(), volume.get(), volume0.get(), eos_data.get(),
                      h.get(), s1.get(), s2.get(), record.get(), 2, 1, 2, 1, nullptr);
  const std::vector<double> p = eos_data.read();
  // eta = 0 takes the expansion branch: p = K 0 + Gamma E / V = -8e9, then
  // the third value; a failed point carries no tension: 0.
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[1], 8.0);  // the failed element's pressure stays
  EXPECT_EQ(stress.read(), (std::vector<double>{0, 0, 0, 0, 0, 0, 9, 9, 9, 0, 0, 0}));
  // Expansion: no viscous term, word 3 held at 0.99; the failed element's words stay.
  EXPECT_EQ(record.read(), (std::vector<double>{0, 1e9, 0.99 * 50, 0, 0, 0, 0, 6, 60, 0, 0, 0}));
}

TEST_F(MaterialKernels, HeldViscousTermStopsTheBreathingElementsStepFromAlternating) {
  // A point that compresses and expands in turn: the term of word 3 appears
  // only in compression; held, it decays by 1 % a step instead of falling to 0.
  EosBlock block;
  block.eos_type = eos_tait;
  block.eos[0] = 7.0;
  block.density = 1000.0;
  block.bulk_modulus = 2e9;
  block.shear_modulus = 1e8;
  block.sim_time = 1e-3;
  block.time_step = 1e-6;
  DeviceArray<int32_t> fail(1, 0);
  DeviceArray<double> stress(6, 0.0), volume(1, 1.0), volume0(1, 1.0), eos_data(3, 0.0), s1(1, 0.0), s2(1, 0.0);
  DeviceArray<double> record(6, 0.0);
  std::vector<double> words;
  for (int step = 0; step < 4; ++step) {
    const double tr = step % 2 == 0 ? -1e-4 : 1e-4;
    DeviceArray<double> deps(std::vector<double>{tr, 0, 0, 0, 0, 0});
    launch_eos_pressure(block, fail.get(), deps.get(), stress.get(), volume.get(), volume0.get(), eos_data.get(),
                        nullptr, s1.get(), s2.get(), record.get(), 1, 1, 1, 1, nullptr);
    words.push_back(record.read()[2]);
  }
  ASSERT_GT(words[0], 0.0);
  EXPECT_DOUBLE_EQ(words[1], 0.99 * words[0]);
  EXPECT_GE(words[2], words[1]);
  EXPECT_DOUBLE_EQ(words[3], 0.99 * words[2]);
}

TEST_F(MaterialKernels, PressureWorkAndStoredVolumetricIncrement) {
  // Two points (stride 2): energy -= p 0.5 tr V; store 0 leaves dvol.
  DeviceArray<double> deps(std::vector<double>{1e-3, 1e-3, 1e-3, 0, 0, 0, -2e-3, 0, 0, 0, 0, 0});
  DeviceArray<double> volume(std::vector<double>{2.0, 1.0});
  DeviceArray<double> eos_data(std::vector<double>{100.0, 50.0, 10.0, 20.0, 0, 0});
  DeviceArray<double> dvol(2, -1.0);
  launch_update_eos(deps.get(), dvol.get(), volume.get(), eos_data.get(), 2, true, false, 2, nullptr);
  EXPECT_EQ(dvol.read(), (std::vector<double>{-1.0, -1.0}));
  const std::vector<double> e = eos_data.read();
  EXPECT_DOUBLE_EQ(e[2], 10.0 - 100.0 * 0.5 * 3e-3 * 2.0);
  EXPECT_DOUBLE_EQ(e[3], 20.0 + 50.0 * 0.5 * 2e-3);
  launch_update_eos(deps.get(), dvol.get(), volume.get(), eos_data.get(), 2, false, true, 2, nullptr);
  EXPECT_EQ(eos_data.read(), e);  // the run-wide switch off: no work booked
  EXPECT_DOUBLE_EQ(dvol.read()[0], 3e-3);
}

TEST_F(MaterialKernels, UnitLaunchesWholeBlocksAndNothingForAnUnknownDamageType) {
  // n = 1: one block of 192 threads; n = 192 k + 1: k + 1 blocks.
  DeviceArray<int32_t> ip(385, 0), el(385, 0);
  DeviceArray<double> d(6 * 385, 1e-4), s(6 * 385, 0.0), w(385, 0.0), h(10 * 385, 0.0);
  TestElasticBlock block;
  block.shear_modulus = 1.0;
  for (const auto& [n, grid] : {std::pair<uint64_t, uint64_t>{1, 1}, {385, 3}}) {
    last_kernel_shape = {};
    launch_mat_test_elastic(ip.get(), el.get(), d.get(), s.get(), w.get(), w.get(), w.get(), h.get(), block, 10, 1, n,
                            nullptr);
    EXPECT_EQ(last_kernel_shape.grid, grid) << n;
    EXPECT_EQ(last_kernel_shape.block, 192u) << n;
  }
  block.damage_type = 13;
  const std::vector<double> before = s.read();
  launch_mat_test_elastic(ip.get(), el.get(), d.get(), s.get(), w.get(), w.get(), w.get(), h.get(), block, 10, 1, 385,
                          nullptr);
  EXPECT_EQ(s.read(), before);
}

TEST_F(MaterialKernels, EveryMaterialKernelLaunchIsChecked) {
  DeviceArray<int32_t> ip(8, 0), el(1, 0);
  DeviceArray<double> d(48, 0.0), w(8, 0.0), r(6, 0.0), h(80, 0.0);
  DeviceArray<float> f(8, 0.0f);
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"kernel_mat_stiff_max", [&] { launch_mat_stiff_max(w.get(), r.get(), 0, 8, 8, 2, nullptr); }},
      {"kernel_mat_stiff_min", [&] { launch_mat_stiff_min(w.get(), r.get(), 0, 8, 8, 2, nullptr); }},
      {"kernel_mat_stiff_max_elastic",
       [&] { launch_mat_stiff_max_elastic(w.get(), w.get(), w.get(), r.get(), 8, 8, 2); }},
      {"kernel_mat_check_failure", [&] { launch_mat_check_failure(ip.get(), el.get(), 8, 8, 2); }},
      {"kernel_mat_extract_damage", [&] { launch_mat_extract_damage(f.get(), h.get(), 8, 1, nullptr); }},
      {"kernel_mat_extract_eps", [&] { launch_mat_extract_eps(f.get(), h.get(), 8, 2, nullptr); }},
      {"kernel_mat_extract_thermal", [&] { launch_mat_extract_thermal(w.get(), h.get(), 8, 1, nullptr); }},
      {"kernel_mat_modify_thermal", [&] { launch_mat_modify_thermal(w.get(), h.get(), 8, 1, nullptr); }},
      {"kernel_mat_elastic_update",
       [&] { launch_mat_elastic_update(el.get(), d.get(), d.get(), w.get(), 1, 1, 1, true, 8, 8, nullptr); }},
      {"kernel_update_eos",
       [&] { launch_update_eos(d.get(), w.get(), w.get(), h.get(), 8, true, true, 8, nullptr); }},
  };
  for (const auto& [kernel, run] : cases) {
    EXPECT_EXIT(
        {
          gpu_test::use_fake_services();
          device_emulation::inject_error(kernel, 1, cudaErrorLaunchFailure);
          run();
        },
        testing::ExitedWithCode(1), std::string("CUDA error: ") + kernel + " in file <")
        << kernel;
  }
}

}  // namespace
