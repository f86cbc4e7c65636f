// The TRIP device unit (material type 48) against its host model: the same
// total strains, increments and point temperatures (a cooling or heating
// path, set into the history before each step as the thermal bracket of a
// run does) go through mat_trip and through the unit's driver on an
// emulated device, one one-point element a strain path. Stresses, histories
// and stiffness outputs agree within 1e-9 of each quantity's largest value
// on the path; the stress-assisted transformation's bisection runs in double
// precision on both sides and ends on the same pass. Properties over
// temperature and the kinetics come from curves of the model's curve table
// on the host and of its device copy on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/model_fixture.h"
#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/material_device_units.h"
#include "materials/device/trip_unit.h"
#include "materials/mat_trip.h"
#include "numerics/curves/curve_table.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"

namespace device_trip_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using device_unit_comparison::path_names;
using kernel_test::DeviceArray;

using Path = device_unit_group::StrainPath;
constexpr Path paths[] = {
    {"uniaxial tension", {1, 0, 0, 0, 0, 0}, false},
    {"uniaxial compression", {-1, 0, 0, 0, 0, 0}, false},
    {"hydrostatic tension", {1, 1, 1, 0, 0, 0}, false},
    {"simple shear", {0, 0, 0, 2, 0, 0}, false},
    {"mixed", {0.6, -0.3, -0.1, 0.8, -0.5, 0.3}, false},
    {"cyclic tension", {1, -0.3, -0.3, 0.2, 0, 0}, true},
};
constexpr int32_t path_count = 6;
constexpr int32_t steps = 40;
constexpr int32_t width = trip::history_length;

struct Case {
  const char* name;
  double amplitude;                  // largest strain of the paths
  double t_start, t_end;             // the temperature path, linear
  double ms, b, k, q, latent, tp;    // transformation
  double heat_capacity;              // both phases
  double initial_fm;
  bool property_curves;              // E and the austenite's yield stress over T
};

// clang-format off
const Case cases[] = {
    {"austenite at room temperature", 0.01, 293, 293, 500, 0.01, 0, 0, 0, 0, 460, 0, false},
    {"cooling, coefficient form", 0.01, 650, 300, 500, 0.01, 0, 0, 0, 0, 460, 0, false},
    {"cooling, kinetics curve", 0.01, 650, 300, 500, 0, 0.8, 2.0, 0, 0, 460, 0, false},
    {"cooling with latent heat", 0.01, 650, 300, 500, 0.01, 0, 0, 6.0e8, 0, 460, 0, false},
    {"cooling to the fraction cap", 0.01, 650, 100, 500, 0.5, 0, 0, 0, 0, 460, 0, false},
    {"no rate (b = 0)", 0.01, 650, 300, 500, 0, 0, 0, 0, 0, 460, 0, false},
    {"no heat capacity", 0.01, 650, 300, 500, 0.01, 0, 0, 6.0e8, 0, 0, 0.3, false},
    {"heating only", 0.01, 300, 480, 500, 0.01, 0, 0, 0, 0, 460, 0, false},
    {"stress-assisted transformation", 0.0012, 650, 300, 500, 0.01, 0, 0, 0, 0.02, 460, 0.3, false},
    {"properties over temperature", 0.01, 650, 300, 500, 0.01, 0, 0, 0, 0, 460, 0.1, true},
    {"no heat capacity, no latent heat", 0.01, 650, 300, 500, 0.01, 0, 0, 0, 0, 0, 0.3, false},
};
// clang-format on

using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

void strain_at(const Path& p, double amplitude, int32_t k, double e[6]) {
  device_unit_group::ramp_strain(p, k, steps, amplitude, e);
}

double temperature_at(const Case& c, int32_t k) {
  return c.t_start + (c.t_end - c.t_start) * static_cast<double>(k) / steps;
}

class DeviceTripUnit : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
    // 1: Young's modulus, 2: the austenite's yield stress, 3: the kinetics
    // (falling with the temperature, so cooling transforms).
    add({{0.0, 2.1e11}, {1000.0, 1.8e11}});
    add({{0.0, 5.0e8}, {400.0, 4.0e8}, {1000.0, 1.5e8}});
    add({{0.0, 6.0}, {1000.0, 0.5}});
  }
  void TearDown() override {
    n_curves = n_curve_records = 0;
    ModelTest::TearDown();
  }
  void add(const std::vector<std::pair<double, double>>& pairs) {
    const int32_t first = pairs_ + 1;
    for (const auto& [x, y] : pairs) put_r("ip_lc_val", {x, y});
    pairs_ += static_cast<int32_t>(pairs.size());
    std::vector<int32_t> record(lc_record_width, 0);
    record[lc_user_id - 1] = n_curves + 1;
    record[lc_first_pair - 1] = first;
    record[lc_last_pair - 1] = pairs_;
    record[lc_kind - 1] = kind_tabulated;
    put_i("ip_lc_idat", record);
    put_r("ip_lc_rdat", std::vector<double>(lc_record_width, 0.0));
    n_curves = n_curve_records = n_curves + 1;
  }
  int32_t pairs_ = 0;

  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 7850.0;
    prm[slot_youngs_modulus - 1] = 2.0e11;
    prm[slot_poissons_ratio - 1] = 0.3;
    prm[trip::sigma0_a - 1] = 4.0e8;
    prm[trip::h_a - 1] = 1.0e9;
    prm[trip::c_a - 1] = c.heat_capacity;
    prm[trip::alpha_a - 1] = 2.2e-5;
    prm[trip::p3_a - 1] = 1.0;
    prm[trip::p4_a - 1] = 2.0;
    prm[trip::tref_a - 1] = 293.0;
    prm[trip::sigma0_m - 1] = 1.2e9;
    prm[trip::h_m - 1] = 3.0e9;
    prm[trip::w - 1] = 0.5;
    prm[trip::c_m - 1] = c.heat_capacity;
    prm[trip::alpha_m - 1] = 1.2e-5;
    prm[trip::p3_m - 1] = 3.0;
    prm[trip::p4_m - 1] = 4.0;
    prm[trip::tref_m - 1] = 293.0;
    prm[trip::ms - 1] = c.ms;
    prm[trip::b - 1] = c.b;
    prm[trip::tp - 1] = c.tp;
    prm[trip::k - 1] = c.k;
    prm[trip::q - 1] = c.q;
    prm[trip::kinetics - 1] = c.k != 0.0 ? 3.0 : 0.0;
    prm[trip::latent - 1] = c.latent;
    prm[trip::initial_fm - 1] = c.initial_fm;
    if (c.property_curves) {
      prm[trip::e_curve - 1] = 1.0;
      prm[trip::sigma0_a_curve - 1] = 2.0;
    }
    return prm;
  }

  // The initial state of a point at the case's first temperature.
  static void initial_state(std::vector<double>& prm, const Case& c, double* sig, double* his) {
    his[trip::his_temperature] = c.t_start;
    double k1 = 0.0, k2 = 0.0;
    init_mat_trip(prm.data(), sig, his, k1, k2);
  }

  static Rows run_host(std::vector<double> prm, const Case& c) {
    Rows out(steps);
    for (int32_t p = 0; p < path_count; ++p) {
      double sig[6] = {}, his[width] = {}, old[6] = {};
      initial_state(prm, c, sig, his);
      for (int32_t k = 0; k < steps; ++k) {
        double e[6], de[6];
        strain_at(paths[p], c.amplitude, k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        for (int i = 0; i < 6; ++i) old[i] = e[i];
        his[trip::his_temperature] = temperature_at(c, k + 1);
        double k1 = 0.0, k2 = 0.0;
        mat_trip(e, de, sig, his, prm.data(), k1, k2);
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his, his + width);
        row.insert(row.end(), {k1, k2});
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  static Rows run_device(std::vector<double> prm, const Case& c, int32_t threads) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    const uint64_t n = path_count;
    std::vector<double> history(n * width, 0.0), initial(6 * n, 0.0);
    for (uint64_t i = 0; i < n; ++i) initial_state(prm, c, &initial[6 * i], &history[i * width]);
    const std::vector<int32_t> head(&ia[ip_lc_idat], &ia[ip_lc_idat] + 3 * lc_record_width);
    const std::vector<double> points(&ra[ip_lc_val], &ra[ip_lc_val] + 14);
    DeviceArray<int32_t> elem_fail(n, 0), curve_head(head);
    DeviceArray<double> curve_points(points), strain(6 * n, 0.0), strain_inc(6 * n, 0.0),
        stress(initial), his(history), shear(n, 0.0), bulk(n, 0.0), stiffness(6 * n, 0.0);
    MaterialGroupArrays a;
    a.mat_parm = prm.data();
    a.elem_fail = elem_fail.get();
    a.curve_head = curve_head.get();
    a.curve_points = curve_points.get();
    a.strain = strain.get();
    a.strain_inc = strain_inc.get();
    a.stress = stress.get();
    a.history = his.get();
    a.ip_shear = shear.get();
    a.ip_bulk = bulk.get();
    a.elem_stiffness = stiffness.get();
    MaterialGroupValues v = device_unit_group::one_point_group(n, 1e-6);
    std::vector<double> old(6 * n, 0.0);
    Rows out(steps);
    for (int32_t k = 0; k < steps; ++k) {
      std::vector<double> e, de;
      device_unit_group::next_strains(
          old, e, de, [&](int32_t p, double* ep) { strain_at(paths[p], c.amplitude, k + 1, ep); });
      device_unit_group::upload(strain.get(), e);
      device_unit_group::upload(strain_inc.get(), de);
      std::vector<double> h = his.read();
      for (uint64_t i = 0; i < n; ++i) h[i * width + trip::his_temperature] = temperature_at(c, k + 1);
      device_unit_group::upload(his.get(), h);
      EXPECT_EQ(run_material_trip(a, v, nullptr), cudaSuccess);
      check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
      const std::vector<double> s = stress.read(), hh = his.read(), sh = shear.read(), b = bulk.read();
      for (uint64_t p = 0; p < n; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), hh.begin() + width * p, hh.begin() + width * (p + 1));
        row.insert(row.end(), {sh[p], b[p]});
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }
};

TEST_F(DeviceTripUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    expect_paths_agree(run_host(prm, c), run_device(prm, c, 2), 1e-9, path_names(paths));
  }
}

TEST_F(DeviceTripUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    expect_same_bits(run_device(prm, c, 1), run_device(prm, c, 2));
  }
}

// What the table must show at work, read from the device's rows.
TEST_F(DeviceTripUnit, TransformationAndItsEdgeCasesOnTheDevice) {
  constexpr size_t fm = 6 + trip::his_fm, fa = 6 + trip::his_fa, t = 6 + trip::his_temperature,
                   transformed = 6 + trip::his_transformed_temperature,
                   ep_a = 6 + trip::his_ep_a;
  auto last = [&](size_t c) { return run_device(parameters(cases[c]), cases[c], 2).back()[0]; };
  // Cooling below Ms transforms; the fractions add up to 1.
  const auto cooled = last(1);
  EXPECT_GT(cooled[fm], 0.1);
  EXPECT_DOUBLE_EQ(cooled[fa] + cooled[fm], 1.0);
  EXPECT_GT(last(2)[fm], 0.01) << "the kinetics curve transforms too";
  // Latent heat: the temperature after the transformation lies above the
  // imposed one.
  EXPECT_GT(last(3)[transformed], cases[3].t_end);
  // Every step of every path keeps the fractions within their bounds.
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].name);
    for (const auto& step : run_device(parameters(cases[c]), cases[c], 2))
      for (const auto& row : step) {
        EXPECT_GE(row[fm], trip_fraction_min);
        EXPECT_LE(row[fm], trip_fraction_max);
      }
  }
  EXPECT_EQ(last(4)[fm], trip_fraction_max);
  // No rate, or heating only: nothing transforms.
  EXPECT_EQ(last(5)[fm], trip_fraction_min);
  EXPECT_EQ(last(7)[fm], trip_fraction_min);
  // No heat capacity: neither latent heat nor plastic heating moves the
  // temperature off the imposed one. With latent heat the transformation
  // would heat the point without bound, so it stops itself (the change is
  // 0); without latent heat it follows its rate alone.
  const auto cold = last(6);
  EXPECT_EQ(cold[t], cases[6].t_end);
  EXPECT_EQ(cold[fm], cases[6].initial_fm);
  const auto plain = last(10);
  EXPECT_EQ(plain[t], cases[10].t_end);
  EXPECT_TRUE(std::isfinite(plain[fm])) << "no 0 / 0 for the change of fraction";
  EXPECT_TRUE(std::isfinite(run_host(parameters(cases[10]), cases[10]).back()[0][fm]));
  EXPECT_GT(plain[fm], cases[10].initial_fm);
  // Below yield the stress-assisted transformation adds austenite strain.
  EXPECT_GT(last(8)[ep_a], 0.0);
}

// A curve the device cannot look up keeps the material on the host.
TEST_F(DeviceTripUnit, ACurveOnlyTheHostCanEvaluateKeepsTheMaterialOnTheHost) {
  install_material_device_units();
  std::vector<double> prm = parameters(cases[9]);
  prm[trip::k - 1] = 0.8;
  prm[trip::kinetics - 1] = 3.0;
  EXPECT_TRUE(device_unit_takes_material(material_type_trip, prm.data()));
  for (const int32_t record : {1, 2, 3}) {
    SCOPED_TRACE(record);
    lc_int(record, lc_kind) = kind_run_time;
    EXPECT_FALSE(device_unit_takes_material(material_type_trip, prm.data()));
    lc_int(record, lc_kind) = kind_tabulated;
    lc_int(record, lc_field_number) = 1;
    EXPECT_FALSE(device_unit_takes_material(material_type_trip, prm.data()));
    lc_int(record, lc_field_number) = 0;
  }
  // Without a kinetics exponent the kinetics curve is not read.
  prm[trip::k - 1] = 0.0;
  lc_int(3, lc_kind) = kind_run_time;
  EXPECT_TRUE(device_unit_takes_material(material_type_trip, prm.data()));
}

}  // namespace device_trip_unit
