// The granular cap device unit (material type 27) against its host model:
// the same total strains and increments go through mat_granular_cap and
// through the unit's driver on an emulated device, one one-point element a
// strain path, from the host set-up's history, and the stresses and
// histories agree within 1e-9 of each quantity's largest value on the path
// (the cap projection runs the same passes on both sides). The curves are
// tabulated curves of the model's curve table on the host and of its device
// copy on the device.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/granular_cap_unit.h"
#include "materials/device/material_device_units.h"
#include "materials/mat_granular.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "state/material_slots.h"

namespace device_granular_cap_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr int32_t width = granular_cap::history_length;
constexpr int32_t steps = 40;
constexpr double bulk = 5e9, shear = 3e9;

// The curves (records 1 to 3): 1 the cap pressure rising with the
// compaction measure; 2 a cohesion falling with it; 3 a constant cap
// pressure of 1e7.
// clang-format off
const std::vector<double> curve_pairs = {
    0.0, 1e7,    0.01, 3e7,   1.0, 1e9,
    0.0, 2e6,    0.02, 1e6,   1.0, 1e6,
    0.0, 1e7,    1.0, 1e7,
};
// clang-format on
constexpr int32_t curve_ranges[3][2] = {{1, 3}, {4, 6}, {7, 8}};

struct Case {
  const char* name;
  double cohesion;  // curve record, 0 none
  double xi, eta, sig_cap, offset;
  double b0, b1;
  double amplitude;
};
// One row a reason: the cap with linear damage; a cohesion curve with a
// damage exponent of 1.6 (rounded to 2); a compaction offset under a
// strength limit; no cap (xi 0), the strength the cohesion.
const Case cases[] = {
    {"cap, linear damage", 0, 0.5, 0.5, 1e20, 0.0, 0.01, 0.0, 0.01},
    {"cohesion, damage exponent 1.6", 2, 0.5, 0.5, 1e20, 0.0, 0.01, 1.6, 0.01},
    {"compaction offset, strength limit", 2, 0.6, 0.8, 2e6, 0.005, 0.005, 1.0, 0.01},
    {"no cap", 2, 0.0, 0.5, 1e20, 0.0, 0.01, 0.0, 0.01},
};

class DeviceGranularCapUnit : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
    put_r("ip_lc_val", curve_pairs);
    for (int32_t c = 0; c < 3; ++c) add_record(c + 1, curve_ranges[c][0], curve_ranges[c][1]);
    n_curves = n_curve_records = 3;
  }
  void TearDown() override {
    n_curves = n_curve_records = 0;
    ModelTest::TearDown();
  }
  void add_record(int32_t id, int32_t first, int32_t last) {
    std::vector<int32_t> record(lc_record_width, 0);
    record[lc_user_id - 1] = id;
    record[lc_first_pair - 1] = first;
    record[lc_last_pair - 1] = last;
    record[lc_kind - 1] = kind_tabulated;
    put_i("ip_lc_idat", record);
    put_r("ip_lc_rdat", std::vector<double>(lc_record_width, 0.0));
  }

  static std::vector<double> parameters(const Case& c, double cap = 1.0) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 1800.0;
    prm[slot_shear_modulus - 1] = shear;
    prm[slot_bulk_modulus - 1] = bulk;
    prm[granular_cap::cap_curve - 1] = cap;
    prm[granular_cap::cohesion - 1] = c.cohesion;
    prm[granular_cap::xi - 1] = c.xi;
    prm[granular_cap::eta - 1] = c.eta;
    prm[granular_cap::sig_cap - 1] = c.sig_cap;
    prm[granular_cap::offset - 1] = c.offset;
    prm[granular_cap::b0 - 1] = c.b0;
    prm[granular_cap::b1 - 1] = c.b1;
    return prm;
  }

  // strain(p, k, e): the total strain of path p after step k (1 to n).
  using StrainOf = std::function<void(int32_t, int32_t, double*)>;

  static Rows run_host(const std::vector<double>& prm, int32_t paths, int32_t n, const StrainOf& strain) {
    Rows out(static_cast<size_t>(n));
    for (int32_t p = 0; p < paths; ++p) {
      double sig[6] = {}, old[6] = {};
      std::vector<double> his(width, 0.0);
      init_mat_granular_cap(his.data());
      for (int32_t k = 0; k < n; ++k) {
        double e[6], de[6];
        strain(p, k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        for (int i = 0; i < 6; ++i) old[i] = e[i];
        mat_granular_cap(e, de, sig, his.data(), prm.data());
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his.begin(), his.end());
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  // The unit's driver over one group of one-point elements, a path each,
  // from the host set-up's history; the elements of `failed` are failed.
  static Rows run_device(const std::vector<double>& prm, int32_t paths, int32_t n, const StrainOf& strain,
                         int32_t threads, const std::vector<int32_t>& failed = {}) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    const uint64_t count = static_cast<uint64_t>(paths);
    std::vector<double> history, stresses(6 * count, 0.0);
    for (uint64_t i = 0; i < count; ++i) {
      std::vector<double> his(width, 0.0);
      init_mat_granular_cap(his.data());
      history.insert(history.end(), his.begin(), his.end());
    }
    device_unit_group::PointGroup g(prm.data(), stresses, history);
    std::vector<int32_t> fail(count, 0);
    for (const int32_t e : failed) fail[static_cast<size_t>(e)] = 1;
    check_cuda(cudaMemcpy(g.elem_fail.get(), fail.data(), fail.size() * sizeof(int32_t), cudaMemcpyHostToDevice),
               __FILE__, __LINE__);
    const std::vector<int32_t> head(&ia[ip_lc_idat], &ia[ip_lc_idat] + 3 * lc_record_width);
    const std::vector<double> points(&ra[ip_lc_val], &ra[ip_lc_val] + curve_pairs.size());
    DeviceArray<int32_t> curve_head(head);
    DeviceArray<double> curve_points(points);
    g.a.curve_head = curve_head.get();
    g.a.curve_points = curve_points.get();
    DeviceArray<float> plastic(count, 0.0f), damage(count, 0.0f);
    g.a.ip_plastic_strain = plastic.get();
    g.a.ip_damage = damage.get();
    MaterialGroupValues v = device_unit_group::one_point_group(count, 1e-6);
    v.damage_output = 1;
    std::vector<double> old(6 * count, 0.0);
    Rows out(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      std::vector<double> e, de;
      device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { strain(p, k + 1, ep); });
      device_unit_group::upload(g.strain, e);
      device_unit_group::upload(g.strain_inc, de);
      EXPECT_EQ(run_material_granular_cap(g.a, v, nullptr), cudaSuccess);
      check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
      const std::vector<double> s = g.stress.read(), h = g.his.read();
      const std::vector<float> ep = plastic.read(), d = damage.read();
      for (uint64_t p = 0; p < count; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        if (fail[p] == 0) {
          EXPECT_EQ(ep[p], static_cast<float>(h[width * p + granular_cap::his_plastic])) << "plastic-strain output";
          EXPECT_EQ(d[p], static_cast<float>(h[width * p + granular_cap::his_damage])) << "damage output";
        }
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  static StrainOf standard(double amplitude) {
    return [amplitude](int32_t p, int32_t k, double* e) {
      device_unit_group::ramp_strain(device_unit_group::seven_paths[p], k, steps, amplitude, e);
    };
  }
};

constexpr size_t his = 6;  // the history's first value in a row

TEST_F(DeviceGranularCapUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    const Rows device = run_device(prm, 7, steps, standard(c.amplitude), 2);
    expect_paths_agree(run_host(prm, 7, steps, standard(c.amplitude)), device, 1e-9,
                       device_unit_comparison::path_names(device_unit_group::seven_paths));
    // The comparison covers shear flow, damage and, with a cap, compaction.
    double ep = 0.0, damage = 0.0, compaction = 0.0;
    for (const auto& step : device)
      for (const auto& row : step) {
        ep = std::max(ep, row[his + granular_cap::his_plastic]);
        damage = std::max(damage, row[his + granular_cap::his_damage]);
        compaction = std::max(compaction, row[his + granular_cap::his_compaction]);
      }
    EXPECT_GT(ep, 0.0) << "no path flows";
    EXPECT_GT(damage, 0.0) << "no damage grows";
    if (c.xi != 0.0) {
      EXPECT_GT(compaction, 0.0) << "no path compacts";
    } else {
      EXPECT_EQ(compaction, 0.0) << "without a cap nothing compacts";
    }
  }
}

TEST_F(DeviceGranularCapUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    expect_same_bits(run_device(prm, 7, steps, standard(c.amplitude), 1),
                     run_device(prm, 7, steps, standard(c.amplitude), 2));
  }
}

// The edge cases on the device: (a) without a cohesion curve a point pulled
// apart is fully damaged and keeps neither tension nor shear; (b) without a
// cap (xi 0) a compressed point never compacts, its strength is the
// cohesion (2e6 at no compaction); (c) a damage exponent of 1.6 acts as 2
// (the host rounds it), so a material given 2 follows the same steps.
TEST_F(DeviceGranularCapUnit, TensionNoCapAndTheRoundedExponentAsTheHost) {
  // (a) Hydrostatic tension (path 2).
  const Rows pulled = run_device(parameters(cases[0]), 7, 5, standard(0.01), 2);
  const auto& p = pulled.back()[2];
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[static_cast<size_t>(i)], 0.0) << "component " << i;
  EXPECT_EQ(p[his + granular_cap::his_damage], 1.0);
  // (b) Uniaxial compression (path 1) without a cap.
  const Rows squeezed = run_device(parameters(cases[3]), 7, steps, standard(0.01), 2);
  const auto& s = squeezed.back()[1];
  EXPECT_EQ(s[his + granular_cap::his_compaction], 0.0);
  EXPECT_GT(s[his + granular_cap::his_plastic], 0.0);
  EXPECT_DOUBLE_EQ(s[his + granular_cap::his_strength], 2e6);
  const double dev[3] = {s[0] - (s[0] + s[1] + s[2]) / 3.0, s[1] - (s[0] + s[1] + s[2]) / 3.0,
                         s[2] - (s[0] + s[1] + s[2]) / 3.0};
  EXPECT_NEAR(std::sqrt(1.5 * (dev[0] * dev[0] + dev[1] * dev[1] + dev[2] * dev[2])), 2e6, 1e-6 * 2e6);
  // (c) The rounded exponent.
  Case two = cases[1];
  two.b1 = 2.0;
  expect_same_bits(run_device(parameters(cases[1]), 7, steps, standard(0.01), 2),
                   run_device(parameters(two), 7, steps, standard(0.01), 2));
}

// A flat cap (shear half width 117 against a pressure half width of 4.8e6)
// that the projection needs seven of its ten passes for: one step from rest
// lands the trial there; the device ends on the ellipse (within the
// projection's 0.001) with the host's stress and history.
TEST_F(DeviceGranularCapUnit, ProjectsAFlatCapInTheHostsPasses) {
  Case c = cases[0];
  c.xi = 0.5176789142083278;
  c.eta = 1.168909954929883e-05;
  c.b0 = 0.0;
  const std::vector<double> prm = parameters(c, 3.0);
  const double p = 10005801.416342268, q = 13729.005610040489;
  const StrainOf step = [&](int32_t, int32_t, double* e) {
    for (int i = 0; i < 3; ++i) e[i] = -p / bulk / 3.0;
    e[3] = q / std::sqrt(3.0) / shear;
    e[4] = e[5] = 0.0;
  };
  const Rows device = run_device(prm, 1, 1, step, 2);
  const Rows host = run_host(prm, 1, 1, step);
  expect_same_bits(host, device);
  const auto& r = device[0][0];
  const double pressure = -(r[0] + r[1] + r[2]) / 3.0, x = 1e7;
  const double a = (pressure - c.xi * x) / ((1.0 - c.xi) * x), b = std::sqrt(3.0) * r[3] / (c.eta * x);
  EXPECT_LE(std::sqrt(a * a + b * b) - 1.0, 0.001);
  EXPECT_GT(r[his + granular_cap::his_compaction], 0.0);
  // The trial needs seven passes: with six it stays outside.
  GranularCapProjection cut;
  cut.q = std::sqrt(3.0) * shear * (q / std::sqrt(3.0) / shear);
  cut.p = p;
  cut.s[3] = q / std::sqrt(3.0);
  cut.pc0 = c.xi * x;
  cut.w = (1.0 - c.xi) * x;
  cut.o = c.eta * x;
  cut.k = bulk;
  cut.g = shear;
  GranularCapProjection full = cut;
  EXPECT_EQ(granular_cap_project(full, granular_cap_max_passes), 7);
  EXPECT_EQ(granular_cap_project(cut, 6), 6);
}

// A cap or cohesion curve the device cannot look up (a function, or one a
// field drives) keeps the material on the host.
TEST_F(DeviceGranularCapUnit, ACurveOnlyTheHostCanEvaluateKeepsTheMaterialOnTheHost) {
  install_material_device_units();
  const std::vector<double> prm = parameters(cases[1]);
  EXPECT_TRUE(device_unit_takes_material(material_type_granular_cap, prm.data()));
  for (const int32_t record : {1, 2}) {
    SCOPED_TRACE(record);
    lc_int(record, lc_kind) = kind_run_time;
    EXPECT_FALSE(device_unit_takes_material(material_type_granular_cap, prm.data()));
    lc_int(record, lc_kind) = kind_tabulated;
  }
}

// A failed element's point is left as it is (the framework zeroes its
// stresses, as the host does, and no model runs for it).
TEST_F(DeviceGranularCapUnit, SkipsThePointsOfFailedElements) {
  const std::vector<double> prm = parameters(cases[0]);
  const Rows device = run_device(prm, 7, 5, standard(0.01), 2, {0, 4});
  for (const size_t p : {size_t{0}, size_t{4}}) {
    const auto& row = device.back()[p];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], 0.0);
    EXPECT_EQ(row[his + granular_cap::his_volume_measure], 1.0) << "history untouched";
  }
  EXPECT_NE(device.back()[1][0], 0.0) << "a live element's point is updated";
}

// The squeezed cube of tests/decks/thermal/zerilli_armstrong_heating.k made
// of the granular cap material, run for 60 us (a strain of 0.3, through
// the cap): its "energy.out" and "part.out" rows follow the host run's to a
// millionth of each file's largest value (the device sums the element's
// forces in another order), and the cube takes internal energy.
class DeviceGranularCapUnitRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceGranularCapUnitRun, ASqueezedCapCubeFollowsTheHostRun) {
  const char* const za_card =
      "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
      "0.001, 1e-5, 0.002, 1e-4, 0\n";
  const char* const cap_card =
      "*MAT_GRANULAR_CAP\n\"soil with cap\"\n2, 1800.0, 7.5e9, 0.25, 0, 0, 0, 0\n21, 22, 0.5, 0.5, 0, 0.01, 0, 0\n"
      "*CURVE\n21\n0.0, 1e7\n0.01, 2e7\n1.0, 1e9\n*CURVE\n22\n0.0, 1e6\n1.0, 1e6\n";
  std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
  deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   6.0e-5, 0.7\n");
  deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
  deck = kestova_run::replaced_once(deck, za_card, cap_card);
  run_both(deck);
  const auto energy = expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
  ASSERT_GE(energy.size(), 21u);
  EXPECT_GT(energy.back()[1] + energy.back()[2], 0.01) << "the cube takes internal energy";
}

}  // namespace device_granular_cap_unit
