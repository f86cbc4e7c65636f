// The glass device unit (material type 47) against its host model: the
// same total strains and increments go through mat_glass and through the
// unit's driver on an emulated device, one one-point element a strain path,
// from the host set-up's history; stresses, histories and the element's
// fourth stiffness word agree within 1e-9 of each quantity's largest value
// on the path (no iteration). In whole runs a glass keeps its stresses on
// the host (its node splitting works on the host's point data).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/glass_unit.h"
#include "materials/device/material_device_units.h"
#include "materials/mat_glass.h"
#include "maths/tensor_algebra.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace device_glass_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using device_unit_group::seven_paths;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr int32_t width = glass::history_length;
constexpr int32_t steps = 30;
constexpr double dt = 1e-6;
constexpr double shear = 28.7e9, bulk = 41.7e9;

struct Case {
  const char* name;
  double c, c_dec;     // viscosity and decay time
  double t_c, a_c;     // damage time scale (0: jumps) and exponent
  double flaw;         // flaw depth (0: none)
};
// One row a reason: the viscous stress with damage jumps and no flaw; a
// flaw with power-law growth in time; a flaw with jumps and no viscosity.
const Case cases[] = {
    {"viscous, damage jumps, no flaw", 10.0, 1e-5, 0.0, 0.0, 0.0},
    {"flaw, damage growing in time", 10.0, 1e-5, 1e-4, 2.0, 1e-4},
    {"flaw, damage jumps, no viscosity", 0.0, 0.0, 0.0, 0.0, 1e-4},
};

std::vector<double> parameters(const Case& c) {
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 2500.0;
  prm[slot_youngs_modulus - 1] = 70e9;
  prm[slot_shear_modulus - 1] = shear;
  prm[slot_bulk_modulus - 1] = bulk;
  prm[glass::c - 1] = c.c;
  prm[glass::c_dec - 1] = c.c_dec;
  prm[glass::sig_c - 1] = 50e6;
  prm[glass::k_c - 1] = 0.75e6;
  prm[glass::t_c - 1] = c.t_c;
  prm[glass::a_c - 1] = c.a_c;
  return prm;
}

// The set-up history: a flaw of the case's depth, normal along a skew
// direction, aspect ratio 0.5.
std::vector<double> history(const Case& c, const std::vector<double>& prm) {
  std::vector<double> his(width, 0.0);
  his[7] = c.flaw;
  const double n = 1.0 / std::sqrt(14.0);
  his[8] = n, his[9] = 2.0 * n, his[10] = 3.0 * n;
  his[11] = 0.5;
  double s1 = 0.0, s2 = 0.0, s3 = 0.0;
  init_mat_glass(prm.data(), his.data(), s1, s2, s3);
  return his;
}

void ramp(int32_t p, int32_t k, double* e) { device_unit_group::ramp_strain(seven_paths[p], k, steps, 0.004, e); }

// A step's values of every path: stress 6, history, the decay factor.
Rows run_host(const Case& c) {
  const std::vector<double> prm = parameters(c);
  step_clock.step = dt;
  Rows out(steps);
  for (int32_t p = 0; p < 7; ++p) {
    std::vector<double> his = history(c, prm);
    double sig[6] = {}, old[6] = {};
    for (int32_t k = 0; k < steps; ++k) {
      double e[6], de[6], k4 = 0.0;
      ramp(p, k + 1, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i], old[i] = e[i];
      mat_glass(e, de, sig, his.data(), prm.data(), k4);
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his.begin(), his.end());
      row.push_back(k4);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

// The unit's driver over one group of one-point elements, a path each; the
// elements of `failed` are failed.
Rows run_device(const Case& c, int32_t threads, const std::vector<int32_t>& failed = {}) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const std::vector<double> prm = parameters(c);
  const uint64_t n = 7;
  std::vector<double> his;
  for (uint64_t p = 0; p < n; ++p) {
    const std::vector<double> h = history(c, prm);
    his.insert(his.end(), h.begin(), h.end());
  }
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * n, 0.0), his);
  std::vector<int32_t> fail(n, 0);
  for (const int32_t e : failed) fail[static_cast<size_t>(e)] = 1;
  check_cuda(cudaMemcpy(g.elem_fail.get(), fail.data(), fail.size() * sizeof(int32_t), cudaMemcpyHostToDevice),
             __FILE__, __LINE__);
  kernel_test::DeviceArray<float> damage(n, 0.0f);
  g.a.ip_damage = damage.get();
  MaterialGroupValues v = device_unit_group::one_point_group(n, dt);
  v.damage_output = 1;
  std::vector<double> old(6 * n, 0.0);
  Rows out(steps);
  for (int32_t k = 0; k < steps; ++k) {
    std::vector<double> e, de;
    device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { ramp(p, k + 1, ep); });
    device_unit_group::upload(g.strain, e);
    device_unit_group::upload(g.strain_inc, de);
    EXPECT_EQ(run_material_glass(g.a, v, nullptr), cudaSuccess);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = g.stress.read(), h = g.his.read(), st = g.stiffness.read();
    const std::vector<float> d = damage.read();
    for (uint64_t p = 0; p < n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
      row.push_back(st[6 * p + 3]);
      if (fail[p] == 0) {
        EXPECT_EQ(d[p], static_cast<float>(h[width * p])) << "the damage output is D";
      }
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

TEST(DeviceGlassUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows host = run_host(c);
    expect_paths_agree(host, run_device(c, 2), 1e-9, device_unit_comparison::path_names(seven_paths));
    EXPECT_GT(host.back()[0][6], 0.0) << "the tension path damages";
  }
}

TEST(DeviceGlassUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 1), run_device(c, 2));
  }
}

// Read off the device: without a time scale every step adds exactly 1 per
// criterion exceeded (both in a step: 2); the flaw's intensity is
// KI = Y sn sqrt(pi a) with sn the elastic normal stress on the flaw;
// failed elements keep their zero stress and their history.
TEST(DeviceGlassUnit, DamageJumpsPerCriterionTheFlawIntensityAndFailedElements) {
  const Case jumps = cases[2];
  const Rows rows = run_device(jumps, 2, {4});
  const std::vector<double> prm = parameters(jumps);
  const std::vector<double> his0 = history(jumps, prm);
  const size_t tension = 0, hydrostatic = 2;
  int32_t both = 0;
  for (size_t p : {tension, hydrostatic}) {
    double d_before = 0.0;
    for (int32_t k = 0; k < steps; ++k) {
      const auto& row = rows[static_cast<size_t>(k)][p];
      double e[6];
      ramp(static_cast<int32_t>(p), k + 1, e);
      const double tr = e[0] + e[1] + e[2];
      double sig[6];
      for (int i = 0; i < 3; ++i) sig[i] = 2.0 * shear * (e[i] - tr / 3.0) + bulk * tr;
      for (int i = 3; i < 6; ++i) sig[i] = shear * e[i];
      const double* n = &his0[8];
      const double t[3] = {sig[0] * n[0] + sig[3] * n[1] + sig[5] * n[2], sig[3] * n[0] + sig[1] * n[1] + sig[4] * n[2],
                           sig[5] * n[0] + sig[4] * n[1] + sig[2] * n[2]};
      const double sn = n[0] * t[0] + n[1] * t[1] + n[2] * t[2];
      const double ki = std::max(0.0, his0[11] * sn * std::sqrt(M_PI * jumps.flaw));
      EXPECT_NEAR(row[6 + 12], ki, 1e-9 * ki) << "KI, path " << p << " step " << k + 1;
      double lambda[3];
      EIGVAL_3X3_SYMM(sig, lambda);
      const int32_t exceeded = (lambda[0] > 50e6 ? 1 : 0) + (ki > 0.75e6 ? 1 : 0);
      both += exceeded == 2 ? 1 : 0;
      EXPECT_EQ(row[6] - d_before, exceeded) << "path " << p << " step " << k + 1;
      d_before = row[6];
    }
  }
  EXPECT_GT(both, 0) << "some step exceeds both criteria";
  for (const auto& step : rows) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(step[4][static_cast<size_t>(i)], 0.0) << "failed element stress";
    for (int i = 0; i < width; ++i)
      EXPECT_EQ(step[4][static_cast<size_t>(6 + i)], his0[static_cast<size_t>(i)]) << "failed element history";
  }
}

// A step of 1e-20 or less (the set-up cycle) has no strain rate: a
// round-off increment leaves no viscous stress, on the device as on the
// host; a normal step gives the viscous law's stress.
TEST(DeviceGlassUnit, AStepOf1e20OrLessHasNoViscousRate) {
  kernel_test::use_kernel_device(2147483647, 64, 2);
  const std::vector<double> prm = parameters(cases[0]);
  for (const double step : {1e-20, 1e-7}) {
    SCOPED_TRACE(step);
    const std::vector<double> his = history(cases[0], prm);
    device_unit_group::PointGroup g(prm.data(), std::vector<double>(6, 0.0), his);
    const std::vector<double> e = {1e-6, -2e-6, 0.5e-6, 3e-6, 0.0, -1e-6};
    device_unit_group::upload(g.strain, e);
    device_unit_group::upload(g.strain_inc, e);
    EXPECT_EQ(run_material_glass(g.a, device_unit_group::one_point_group(1, step), nullptr), cudaSuccess);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> device_his = g.his.read(), device_sig = g.stress.read();
    std::vector<double> host_his = his;
    double sig[6] = {}, k4 = 0.0;
    step_clock.step = step;
    mat_glass(e.data(), e.data(), sig, host_his.data(), prm.data(), k4);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(device_sig[static_cast<size_t>(i)], sig[i]) << i;
      EXPECT_EQ(device_his[static_cast<size_t>(1 + i)], host_his[static_cast<size_t>(1 + i)]) << i;
      if (step <= 1e-20) {
        EXPECT_EQ(device_his[static_cast<size_t>(1 + i)], 0.0) << i;
      }
    }
    if (step > 1e-20) {
      EXPECT_NE(device_his[1], 0.0) << "a normal step has its viscous stress";
    }
  }
}

// A glass in a whole run keeps its stresses on the host (a device unit
// would leave the host's node splitting reading stale points); the
// driver's device side still takes it.
TEST(DeviceGlassUnit, AWholeRunKeepsAGlassOnTheHost) {
  const std::vector<double> prm = parameters(cases[0]);
  EXPECT_TRUE(device_unit_takes_material(material_type_glass, prm.data()));
  for (int32_t family = 1; family <= 9; ++family)
    EXPECT_FALSE(device_unit_takes_material_in_family(material_type_glass, prm.data(), family)) << family;
}

// The squeezed cube of tests/decks/thermal/zerilli_armstrong_heating.k made
// of glass on the host and with a *GPU card: both runs end alike (exit 0)
// with the same "energy.out" rows, the glass's stresses updated on the host.
class DeviceGlassRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceGlassRun, AGlassDeckOnTheDevicePathRunsAsTheHostRun) {
  const char* const za_card =
      "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
      "0.001, 1e-5, 0.002, 1e-4, 0\n";
  const char* const glass_card = "*MAT_GLASS\n\"glass\"\n2, 2500.0, 70e9, 0.22, 0, 0, 0, 0\n10.0, 1e-5, 50e6, 0.75e6, 0, 0\n";
  std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
  deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   2.5e-5, 0.7\n");
  deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
  deck = kestova_run::replaced_once(deck, za_card, glass_card);
  write("host.k", deck);
  write("gpu.k", on_device(deck));
  const kestova_run::RunResult host = run({"i=host.k", "o=host/"});
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const kestova_run::RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  EXPECT_EQ(gpu.exit_code, host.exit_code) << gpu.output;
  ASSERT_EQ(host.exit_code, 0) << host.output;
  EXPECT_EQ(read(folder_ / "gpu" / "gpu.info").find("lhex stress"), std::string::npos)
      << "the glass's stresses stay on the host";
  const auto energy = expect_rows_follow("energy.out", 1e-6, true);
  ASSERT_GE(energy.size(), 21u);
  EXPECT_GT(energy.back()[1], 0.0) << "the cube takes elastic energy";
}

}  // namespace device_glass_unit
