// The concretes' device units (types 34 and 51) against their host models:
// the same total strains and increments go through the host's model
// (mat_concrete, mat_concrete_2018) and through the unit's driver on an
// emulated device, one one-point element a
// strain path, and the stresses, histories and element stiffness values
// must agree within 1e-3 of each quantity's largest value on the path (the
// shear overstress and the cap search iterate: round-off may end them a
// pass apart). Uniaxial stress states yield at f_t and f_c.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/concrete_unit.h"
#include "materials/mat_concrete_cap.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace {

using kernel_test::DeviceArray;

// The direction of the total strain (engineering shears) at a path's end;
// the cyclic path turns back at its middle.
using ConcretePath = device_unit_group::StrainPath;
constexpr ConcretePath concrete_paths[] = {
    {"uniaxial tension", {1, 0, 0, 0, 0, 0}, false},
    {"uniaxial compression", {-1, 0, 0, 0, 0, 0}, false},
    {"hydrostatic tension", {1, 1, 1, 0, 0, 0}, false},
    {"hydrostatic compression (cap, full compaction)", {-6, -6, -6, 0, 0, 0}, false},
    {"simple shear", {0, 0, 0, 2, 0, 0}, false},
    {"confined shear", {0.3, -0.6, -1.2, 1.5, -0.4, 0.2}, false},
    {"cyclic compression", {-1, -0.3, -0.3, 0.2, 0, 0}, true},
};
constexpr int32_t concrete_path_count = 7;
constexpr int32_t concrete_steps = 40;
constexpr double concrete_dt = 1e-6;
constexpr double concrete_amplitude = 0.01;

void concrete_strain(const ConcretePath& p, int32_t k, double e[6]) {
  device_unit_group::ramp_strain(p, k, concrete_steps, concrete_amplitude, e);
}

struct ConcreteCase {
  const char* name;
  double rs, rp, c, gi, bfac;
  int32_t n;
};
// One row a reason: the static model; the rate terms of shear and cap;
// the viscous stress with and without its filter; dilatancy; a power-law
// cap hardening.
const ConcreteCase concrete_cases[] = {
    {"static", 0, 1, 0, 0, 0, 0},
    {"rate effects", 1e3, 1e4, 0, 0, 0, 0},
    {"viscous, filtered", 0, 1, 1e4, 1e-5, 0, 0},
    {"viscous, unfiltered", 0, 1, 1e4, 0, 0, 0},
    {"dilatancy", 0, 1, 0, 0, 0.5, 0},
    {"cap hardening n = 2, all terms", 1e3, 1e4, 1e4, 1e-5, 0.5, 2},
};

constexpr double concrete_g = 12e9, concrete_k0 = 14e9, concrete_ft = 4e6, concrete_fc = 40e6;

double& concrete_slot(std::vector<double>& prm, int32_t slot) { return prm[static_cast<size_t>(slot - 1)]; }

// The parameter block as the material report leaves it.
std::vector<double> concrete_parameters(const ConcreteCase& c) {
  std::vector<double> prm(100, 0.0);
  concrete_slot(prm, slot_density) = 2300.0;
  concrete_slot(prm, slot_youngs_modulus) = 24e9;
  concrete_slot(prm, slot_shear_modulus) = concrete_g;
  concrete_slot(prm, slot_bulk_modulus) = concrete_k0;
  concrete_slot(prm, concrete::k0) = concrete_k0;
  concrete_slot(prm, concrete::kl) = 30e9;
  concrete_slot(prm, concrete::p0) = 30e6;
  concrete_slot(prm, concrete::pl) = 500e6;
  concrete_slot(prm, concrete::eps_l) = 0.05;
  concrete_slot(prm, concrete::n) = c.n;
  concrete_slot(prm, concrete::f_t) = concrete_ft;
  concrete_slot(prm, concrete::f_c) = concrete_fc;
  concrete_slot(prm, concrete::rs) = c.rs;
  concrete_slot(prm, concrete::rp) = c.rp;
  concrete_slot(prm, concrete::epsf_t) = 0.001;
  concrete_slot(prm, concrete::epsf_c) = 0.01;
  concrete_slot(prm, concrete::c) = c.c;
  concrete_slot(prm, concrete::gi) = c.gi;
  concrete_slot(prm, concrete::xi) = concrete_fc / (2.0 * 30e6);
  concrete_slot(prm, concrete::bfac) = c.bfac;
  const double eta = 3.0 * (concrete_fc / 2.0 - concrete_ft) / (concrete_ft + concrete_fc);
  concrete_slot(prm, concrete::eta) = eta;
  concrete_slot(prm, concrete::ps) = -3.0 * (concrete_ft * concrete_fc / (concrete_ft + concrete_fc)) / (2.0 * eta);
  concrete_slot(prm, slot_erosion_flag) = 3.0;
  return prm;
}

std::vector<double> concrete_start_history(const std::vector<double>& prm) {
  std::vector<double> his(concrete::history_length, 0.0);
  double s3 = 0.0;
  init_mat_concrete(prm.data(), his.data(), s3, 1.25e-7);
  return his;
}

// A step's values of every path: stress 6, history 19, bulk and filter.
using ConcreteRows = std::vector<std::vector<double>>;

std::vector<ConcreteRows> run_concrete_host(const std::vector<double>& prm, bool revision = false) {
  const std::vector<double> start = concrete_start_history(prm);
  std::vector<ConcreteRows> out(concrete_steps);
  for (int32_t p = 0; p < concrete_path_count; ++p) {
    std::vector<double> his = start;
    double sig[6] = {}, old[6] = {};
    for (int32_t k = 0; k < concrete_steps; ++k) {
      step_clock.step = concrete_dt;
      step_clock.time = k * concrete_dt;
      double e[6], de[6];
      concrete_strain(concrete_paths[p], k + 1, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      std::copy(e, e + 6, old);
      double k2 = 0.0, k4 = 0.0;
      (revision ? mat_concrete_2018 : mat_concrete)(e, de, sig, his.data(), prm.data(), k2, k4);
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his.begin(), his.end());
      row.insert(row.end(), {k2, k4});
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

// The unit's driver over one group of one-point elements.
struct ConcreteGroup {
  uint64_t n;
  DeviceArray<int32_t> ip_fail, elem_fail;
  DeviceArray<double> strain, strain_inc, stress, his, bulk, filter, stiffness;
  MaterialGroupArrays a;
  MaterialGroupValues v;
  bool revision;  // type 51
  ConcreteGroup(const std::vector<double>& prm, const std::vector<double>& history, uint64_t points,
                bool type_51 = false)
      : n(points), ip_fail(n, 0), elem_fail(n, 0), strain(6 * n, 0.0), strain_inc(6 * n, 0.0),
        stress(6 * n, 0.0), his(history), bulk(n, 0.0), filter(n, 0.0), stiffness(6 * n, 0.0),
        revision(type_51) {
    a.mat_parm = prm.data();
    a.ip_fail = ip_fail.get();
    a.elem_fail = elem_fail.get();
    a.strain = strain.get();
    a.strain_inc = strain_inc.get();
    a.stress = stress.get();
    a.history = his.get();
    a.ip_bulk = bulk.get();
    a.ip_work_d = filter.get();
    a.elem_stiffness = stiffness.get();
    v = device_unit_group::one_point_group(n, concrete_dt);
  }
  void step(const std::vector<double>& e, const std::vector<double>& de, double time) {
    device_unit_group::upload(strain, e);
    device_unit_group::upload(strain_inc, de);
    v.sim_time = time;
    (revision ? run_material_concrete_2018 : run_material_concrete)(a, v, nullptr);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  }
};

std::vector<ConcreteRows> run_concrete_device(const std::vector<double>& prm, int32_t threads,
                                              bool revision = false) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const std::vector<double> start = concrete_start_history(prm);
  std::vector<double> history;
  for (int32_t p = 0; p < concrete_path_count; ++p) history.insert(history.end(), start.begin(), start.end());
  ConcreteGroup g(prm, history, concrete_path_count, revision);
  std::vector<double> old(6 * g.n, 0.0);
  std::vector<ConcreteRows> out(concrete_steps);
  for (int32_t k = 0; k < concrete_steps; ++k) {
    std::vector<double> e, de;
    device_unit_group::next_strains(
        old, e, de, [&](int32_t p, double* ep) { concrete_strain(concrete_paths[p], k + 1, ep); });
    g.step(e, de, k * concrete_dt);
    const std::vector<double> s = g.stress.read(), h = g.his.read(), st = g.stiffness.read();
    for (uint64_t p = 0; p < g.n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + concrete::history_length * p, h.begin() + concrete::history_length * (p + 1));
      row.insert(row.end(), {st[6 * p + 1], st[6 * p + 3]});
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  EXPECT_EQ(g.elem_fail.read(), std::vector<int32_t>(g.n, 0)) << "the concrete fails no element";
  return out;
}

TEST(DeviceConcreteUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const ConcreteCase& c : concrete_cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = concrete_parameters(c);
    const std::vector<ConcreteRows> host = run_concrete_host(prm);
    const std::vector<ConcreteRows> device = run_concrete_device(prm, 2);
    device_unit_comparison::expect_paths_agree(host, device, 1e-3, device_unit_comparison::path_names(concrete_paths));
  }
}

// The table reaches what it claims: the hydrostatic path compacts fully
// (its last steps take the shear branch with K_L), the tension path damages,
// the filter factor is 0 in the first step (time 0) and exp(-dt / G_I)
// after it.
TEST(DeviceConcreteUnit, TheCasesCompactDamageAndFilterAsTheirRowsSay) {
  const std::vector<ConcreteRows> d = run_concrete_device(concrete_parameters(concrete_cases[2]), 2);
  const size_t compaction = 6 + 1, tension_damage = 6 + 2, bulk = 6 + 19, filter = bulk + 1;
  EXPECT_GE(d.back()[3][compaction], 0.05) << "full compaction";
  EXPECT_EQ(d.back()[3][bulk], 30e9);
  EXPECT_GT(d.back()[0][tension_damage], 0.0);
  EXPECT_EQ(d.front()[0][filter], 0.0);
  EXPECT_DOUBLE_EQ(d.back()[0][filter], std::exp(-concrete_dt / 1e-5));
}

TEST(DeviceConcreteUnit, ResultsAreTheSameBitsOnOneAndTwoThreads) {
  const std::vector<double> prm = concrete_parameters(concrete_cases[5]);
  const std::vector<ConcreteRows> one = run_concrete_device(prm, 1);
  const std::vector<ConcreteRows> two = run_concrete_device(prm, 2);
  device_unit_comparison::expect_same_bits(one, two);
}

// Uniaxial stress of the intact material (no rate terms) stays elastic a
// millionth below f_t in tension and f_c in compression and yields a
// millionth above: the tensile meridian (Lode factor 1) and the
// compressive one (2). The strain gives the pressure of the stress.
TEST(DeviceConcreteUnit, UniaxialStressYieldsAtTheTensileAndCompressiveStrengths) {
  kernel_test::use_kernel_device();
  const std::vector<double> prm = concrete_parameters(concrete_cases[0]);
  struct Case {
    double stress;
    bool yields;
  };
  const Case cases[] = {{concrete_ft * (1 - 1e-6), false}, {concrete_ft * (1 + 1e-6), true},
                        {-concrete_fc * (1 - 1e-6), false}, {-concrete_fc * (1 + 1e-6), true}};
  std::vector<double> history;
  for (int k = 0; k < 4; ++k) {
    const std::vector<double> h = concrete_start_history(prm);
    history.insert(history.end(), h.begin(), h.end());
  }
  ConcreteGroup g(prm, history, 4);
  std::vector<double> stress(24, 0.0), strain(24, 0.0);
  for (int k = 0; k < 4; ++k) {
    stress[6 * k] = cases[k].stress;
    // p = -sigma / 3 = -K_0 (e11 + e22 + e33).
    strain[6 * k] = cases[k].stress / (3.0 * concrete_k0);
  }
  device_unit_group::upload(g.stress, stress);
  g.step(strain, std::vector<double>(24, 0.0), concrete_dt);
  const std::vector<double> h = g.his.read(), s = g.stress.read();
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(cases[k].stress);
    const double plastic = h[static_cast<size_t>(concrete::history_length * k)];
    if (cases[k].yields) {
      EXPECT_GT(plastic, 0.0);
      EXPECT_LT(std::fabs(s[6 * k]), std::fabs(cases[k].stress));
    } else {
      EXPECT_EQ(plastic, 0.0);
      EXPECT_NEAR(s[6 * k], cases[k].stress, 1e-9 * concrete_fc);
    }
  }
}

// Type 51: the power-law rate terms (r, k in the slots of r_s, r_p). One
// row a reason: the static model; a sub-linear and a super-linear rate law
// on shear and cap; the filtered viscous stress with the rate terms and a
// cap hardening.
struct Concrete2018Case {
  const char* name;
  double r, k, c, gi;
  int32_t n;
};
const Concrete2018Case concrete_2018_cases[] = {
    {"static", 0, 1, 0, 0, 0},
    {"rate power 0.5", 2e5, 0.5, 0, 0, 0},
    {"rate power 1.5", 1e1, 1.5, 0, 0, 0},
    {"viscous, filtered, cap hardening n = 2", 2e5, 0.5, 1e4, 1e-5, 2},
};

std::vector<double> concrete_2018_parameters(const Concrete2018Case& c) {
  return concrete_parameters({c.name, c.r, c.k, c.c, c.gi, 0.0, c.n});
}

TEST(DeviceConcrete2018Unit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Concrete2018Case& c : concrete_2018_cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = concrete_2018_parameters(c);
    const std::vector<ConcreteRows> host = run_concrete_host(prm, true);
    const std::vector<ConcreteRows> device = run_concrete_device(prm, 2, true);
    device_unit_comparison::expect_paths_agree(host, device, 1e-3, device_unit_comparison::path_names(concrete_paths));
  }
}

// The paths reach both branches and the damage caps: the stored tensile
// damage stops at 2 and the compressive one at 1, both reached.
TEST(DeviceConcrete2018Unit, StoredDamageStopsAtTwoInTensionAndOneInCompression) {
  const std::vector<ConcreteRows> d = run_concrete_device(concrete_2018_parameters(concrete_2018_cases[1]), 2, true);
  const size_t tension_damage = 6 + 2, compression_damage = 6 + 3;
  double largest_t = 0.0, largest_c = 0.0;
  for (const auto& step : d)
    for (const auto& path : step) {
      largest_t = std::max(largest_t, path[tension_damage]);
      largest_c = std::max(largest_c, path[compression_damage]);
    }
  EXPECT_EQ(largest_t, 2.0);
  EXPECT_EQ(largest_c, 1.0);
}

TEST(DeviceConcrete2018Unit, ResultsAreTheSameBitsOnOneAndTwoThreads) {
  const std::vector<double> prm = concrete_2018_parameters(concrete_2018_cases[3]);
  device_unit_comparison::expect_same_bits(run_concrete_device(prm, 1, true), run_concrete_device(prm, 2, true));
}

// A hydrostatic compression past the cap's start (p / (xi p_c) >= 1): an
// uncompacted point takes the cap and compacts; a fully compacted one
// takes the shear branch, whose strength is the static one of the
// tensile meridian (a hydrostatic state has Lode factor 1), and every
// value stays finite. The strain is a power of two: the trial deviator is
// exactly 0.
TEST(DeviceConcrete2018Unit, PastTheCapStartTheCompactionChoosesCapOrShear) {
  kernel_test::use_kernel_device();
  const std::vector<double> prm = concrete_2018_parameters(concrete_2018_cases[0]);
  const std::vector<double> start = concrete_start_history(prm);
  std::vector<double> history = start;
  history.insert(history.end(), start.begin(), start.end());
  const double eps_l = prm[concrete::eps_l - 1];
  history[concrete::history_length + 1] = eps_l;  // the second point fully compacted
  ConcreteGroup g(prm, history, 2, true);
  const double e = -0.0078125;
  std::vector<double> strain = {e, e, e, 0, 0, 0, e, e, e, 0, 0, 0};
  g.step(strain, strain, concrete_dt);
  const std::vector<double> h = g.his.read(), s = g.stress.read();
  for (const double x : s) EXPECT_TRUE(std::isfinite(x));
  for (const double x : h) EXPECT_TRUE(std::isfinite(x));
  const double xi = prm[concrete::xi - 1], pl = prm[concrete::pl - 1];
  ASSERT_GE(30e9 * -3.0 * e / (xi * pl), 1.0) << "the compacted point is past its cap's start";
  EXPECT_GT(h[1], 0.0) << "the uncompacted point compacts on the cap";
  const double* compacted = h.data() + concrete::history_length;
  EXPECT_EQ(compacted[1], eps_l);
  EXPECT_EQ(compacted[4], 0.0) << "no plastic volume change";
  EXPECT_EQ(compacted[0], 0.0) << "no deviatoric plastic strain";
  const double eta = prm[concrete::eta - 1], ps = prm[concrete::ps - 1];
  EXPECT_DOUBLE_EQ(compacted[18], eta * (xi * pl - ps));
  for (int i = 3; i < 6; ++i) EXPECT_EQ(s[6 + i], 0.0);
  EXPECT_EQ(s[6], s[7]);
  EXPECT_EQ(s[6], s[8]);
}

// With a viscous factor of 0 the stress of an elastic step carries no
// viscous part, while the strain rates are still filtered as the host
// filters them: (1 - exp(-dt / G_I)) times the rate after a first step.
TEST(DeviceConcrete2018Unit, AZeroViscousFactorAddsNoViscousStressButTheRatesAreFiltered) {
  kernel_test::use_kernel_device();
  std::vector<double> prm = concrete_2018_parameters(concrete_2018_cases[3]);
  prm[concrete::c - 1] = 0.0;
  ConcreteGroup g(prm, concrete_start_history(prm), 1, true);
  const double e = 1e-6;  // far below f_t
  g.step({e, 0, 0, 0, 0, 0}, {e, 0, 0, 0, 0, 0}, concrete_dt);
  const std::vector<double> h = g.his.read(), s = g.stress.read();
  EXPECT_NEAR(s[0], (4.0 / 3.0 * concrete_g + concrete_k0) * e, 1e-9 * concrete_ft);
  EXPECT_NEAR(s[1], (-2.0 / 3.0 * concrete_g + concrete_k0) * e, 1e-9 * concrete_ft);
  EXPECT_DOUBLE_EQ(h[12], (1.0 - std::exp(-concrete_dt / 1e-5)) * e / concrete_dt);
  EXPECT_EQ(h[13], 0.0);
}

}  // namespace
