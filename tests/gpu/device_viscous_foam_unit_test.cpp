// The viscous foam's device unit (material type 45) against its host
// model: the same strain increments and stretch tensors go through
// mat_viscous_foam and through the unit's driver on an emulated device,
// one one-point element a strain path, and the stresses, histories and the
// element's relaxation factor agree within 1e-9 of each quantity's largest
// value on the path (the update has no iteration). The crush and viscous
// curves are tabulated curves of the model's curve table on the host and of
// its device copy on the device. A squeezed cube runs on the emulated
// device as on the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/material_device_units.h"
#include "materials/device/viscous_foam_unit.h"
#include "materials/mat_porous_foam.h"
#include "numerics/curves/curve_table.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace device_viscous_foam_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using device_unit_comparison::path_names;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]
namespace vf = viscous_foam;

constexpr const auto& paths = device_unit_group::seven_paths;
constexpr int32_t path_count = 7;
constexpr int32_t steps = 40;
constexpr double dt = 1e-5;
constexpr int32_t width = vf::history_length;
constexpr double young = 20e6, poisson = 0.2;
constexpr double shear = young / (2.0 * (1.0 + poisson)), bulk = young / (3.0 * (1.0 - 2.0 * poisson));
constexpr double porosity = 0.6;

struct Case {
  const char* name;
  double viscous_curve, cdec, sig_cap, gamma, softening, deviatoric;
};
// One row a reason: the crush curve with softening tension and unloading
// exponent 2; the viscous curve through the relaxation filter; the viscous
// curve without a decay time; the deviatoric branch; tension failing at
// once (no softening range).
const Case cases[] = {
    {"crush curve, softening tension", 0, 0.0, 0.5e6, 2.0, 0.05, 0.0},
    {"viscous curve, relaxed", 2, 1e-5, 0.5e6, 1.0, 0.05, 0.0},
    {"viscous curve, no decay time", 2, 0.0, 0.5e6, 1.0, 0.05, 0.0},
    {"deviatoric branch", 2, 1e-5, 0.5e6, 1.0, 0.05, 2e5},
    {"tension failing at once", 0, 0.0, 0.3e6, 1.0, 0.0, 0.0},
};

// Path p after step k: the total strain (engineering shears, largest 0.3)
// and the stretch tensor I plus that strain (tensor shears).
void state(int32_t p, int32_t k, double e[6], double u[6]) {
  device_unit_group::ramp_stretch(paths[p], k, steps, 0.3, e, u);
}

class DeviceViscousFoamUnit : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
    // Curve 1, the crush stress over the normalised compaction; curve 2,
    // the viscous stress over the strain-rate norm.
    put_r("ip_lc_val", points);
    std::vector<int32_t> records(2 * lc_record_width, 0);
    for (int32_t c = 0; c < 2; ++c) {
      int32_t* r = records.data() + c * lc_record_width;
      r[lc_user_id - 1] = c + 1;
      r[lc_first_pair - 1] = 1 + 2 * c;
      r[lc_last_pair - 1] = 2 + 2 * c;
      r[lc_kind - 1] = kind_tabulated;
    }
    put_i("ip_lc_idat", records);
    put_r("ip_lc_rdat", std::vector<double>(2 * lc_record_width, 0.0));
    n_curves = n_curve_records = 2;
    step_clock.step = dt;
  }
  void TearDown() override {
    n_curves = n_curve_records = 0;
    step_clock.step = 0.0;
    ModelTest::TearDown();
  }

  const std::vector<double> points = {0.0, 1e6, 1.0, 3e6, 0.0, 0.0, 1000.0, 1e5};

  // The parameters after the host's set-up, and a point's history from it.
  static std::vector<double> parameters(const Case& c, std::vector<double>* history = nullptr) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 50.0;
    prm[slot_youngs_modulus - 1] = young;
    prm[slot_poissons_ratio - 1] = poisson;
    prm[slot_shear_modulus - 1] = shear;
    prm[slot_bulk_modulus - 1] = bulk;
    prm[vf::eta - 1] = porosity;
    prm[vf::crush_curve - 1] = 1.0;
    prm[vf::viscous_curve - 1] = c.viscous_curve;
    prm[vf::cdec - 1] = c.cdec;
    prm[vf::sig_cap - 1] = c.sig_cap;
    prm[vf::gamma - 1] = c.gamma;
    prm[vf::softening - 1] = c.softening;
    prm[vf::deviatoric - 1] = c.deviatoric;
    std::vector<double> his(width, 0.0);
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    init_mat_viscous_foam(prm.data(), his.data(), s1, s2, s3);
    if (history != nullptr) *history = his;
    return prm;
  }

  // A step's values of every path: the stress, the history, the element's
  // relaxation factor (stiffness word 4).
  static Rows run_host(const Case& c) {
    std::vector<double> his;
    const std::vector<double> prm = parameters(c, &his);
    Rows out(steps);
    for (int32_t p = 0; p < path_count; ++p) {
      std::vector<double> h = his;
      double sig[6] = {}, old[6] = {};
      for (int32_t k = 0; k < steps; ++k) {
        double e[6], u[6], de[6], k4 = 0.0;
        state(p, k + 1, e, u);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        std::copy(e, e + 6, old);
        mat_viscous_foam(de, u, sig, h.data(), prm.data(), 1.0, k4);
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), h.begin(), h.end());
        row.push_back(k4);
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  // The unit's driver over a group of one-point elements from the set-up's
  // history; step(de, u) runs a step.
  struct Group {
    std::vector<double> his, prm;  // his first: prm's set-up fills it
    device_unit_group::PointGroup g;
    DeviceArray<int32_t> curve_head;
    DeviceArray<double> curve_points, stretch, volume;
    MaterialGroupValues v;
    Group(const Case& c, size_t n)
        : his(),
          prm(parameters(c, &his)),
          g(prm.data(), std::vector<double>(6 * n, 0.0), repeated(his, n)),
          curve_head(std::vector<int32_t>(&ia[ip_lc_idat], &ia[ip_lc_idat] + 2 * lc_record_width)),
          curve_points(std::vector<double>(&ra[ip_lc_val], &ra[ip_lc_val] + 8)),
          stretch(6 * n, 0.0),
          volume(n, 1.0),
          v(device_unit_group::one_point_group(n, dt)) {
      g.a.curve_head = curve_head.get();
      g.a.curve_points = curve_points.get();
      g.a.stretch = stretch.get();
      g.a.volume = volume.get();
    }
    static std::vector<double> repeated(const std::vector<double>& his, size_t n) {
      std::vector<double> all;
      for (size_t p = 0; p < n; ++p) all.insert(all.end(), his.begin(), his.end());
      return all;
    }
    void step(const std::vector<double>& de, const std::vector<double>& u) {
      device_unit_group::upload(g.strain_inc, de);
      device_unit_group::upload(stretch, u);
      EXPECT_EQ(run_material_viscous_foam(g.a, v, nullptr), cudaSuccess);
      check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    }
  };

  static Rows run_device(const Case& c, int32_t threads) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    Group group(c, path_count);
    std::vector<double> old(6 * path_count, 0.0);
    Rows out(steps);
    for (int32_t k = 0; k < steps; ++k) {
      std::vector<double> e(6 * path_count), u(6 * path_count), de(6 * path_count);
      for (int32_t p = 0; p < path_count; ++p) state(p, k + 1, &e[6 * p], &u[6 * p]);
      for (size_t i = 0; i < e.size(); ++i) de[i] = e[i] - old[i];
      old = e;
      group.step(de, u);
      const std::vector<double> s = group.g.stress.read(), h = group.g.his.read(), st = group.g.stiffness.read();
      for (size_t p = 0; p < path_count; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        row.push_back(st[6 * p + 3]);
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }
};

constexpr size_t viscous_at = 6, smallest_at = 6 + 7, damage_at = 6 + 9, branch_at = 6 + 11;
constexpr size_t relax_at = 6 + width;

TEST_F(DeviceViscousFoamUnit, FollowsTheHostModelOnEveryPathAndCase) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows host = run_host(c);
    expect_paths_agree(host, run_device(c, 2), 1e-9, path_names(paths));
    // What each row is there for happens on some path: tension damages, a
    // viscous curve forms a viscous stress and its factor, the branch a
    // deviatoric stress; hydrostatic compression passes the solid limit.
    double damage = 0.0, viscous = 0.0, branch = 0.0;
    for (const auto& row : host.back()) {
      damage = std::max(damage, row[damage_at]);
      viscous = std::max(viscous, std::fabs(row[viscous_at]));
      branch = std::max(branch, std::fabs(row[branch_at]));
    }
    EXPECT_GT(damage, 0.0);
    EXPECT_EQ(viscous > 0.0, c.viscous_curve != 0.0);
    EXPECT_EQ(branch > 0.0, c.deviatoric > 0.0);
    EXPECT_LT(host.back()[3][smallest_at], 1.0 - porosity);
    if (c.viscous_curve != 0.0) {
      EXPECT_EQ(host.back()[0][relax_at], c.cdec == 0.0 ? 0.0 : std::exp(-dt / c.cdec));
    }
  }
}

TEST_F(DeviceViscousFoamUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 1), run_device(c, 2));
  }
}

// Read off the device: an undeformed point carries no stress and keeps its
// smallest volume ratio 1; a hydrostatic stretch with J = 0.25, below the
// solid limit 0.4, gets the linear stress at the limit plus the Hencky
// term, -E (1 - 0.4^(1/3)) + K ln(0.25 / 0.4) (the limit's stretches leave
// no porosity, and equal stretches no deviator).
TEST_F(DeviceViscousFoamUnit, NoDeformationNoStressAndPastTheSolidLimitTheHenckyTerm) {
  kernel_test::use_kernel_device();
  Group group(cases[1], 2);
  const double l = std::cbrt(0.25);
  group.step(std::vector<double>(12, 0.0), {1, 1, 1, 0, 0, 0, l, l, l, 0, 0, 0});
  const std::vector<double> s = group.g.stress.read(), h = group.g.his.read();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[static_cast<size_t>(i)], 0.0);
  EXPECT_EQ(h[7], 1.0);
  const double expected = -young * (1.0 - std::cbrt(1.0 - porosity)) + bulk * std::log(0.25 / (1.0 - porosity));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[static_cast<size_t>(6 + i)], expected, 1e-9 * young);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(s[static_cast<size_t>(6 + i)], 0.0, 1e-9 * young);
  EXPECT_NEAR(h[width + 7], 0.25, 1e-15);
}

// Without a softening range the first tensile failure is complete: the
// step that reaches the strength carries it and sets the damage to 1, the
// next carries no tension.
TEST_F(DeviceViscousFoamUnit, NoSofteningRangeCompletesTensileFailureAtOnce) {
  kernel_test::use_kernel_device();
  const Case& c = cases[4];
  Group group(c, 1);
  group.step({0.1, 0, 0, 0, 0, 0}, {1.1, 1, 1, 0, 0, 0});
  EXPECT_EQ(group.g.stress.read()[0], c.sig_cap);
  EXPECT_EQ(group.g.his.read()[9], 1.0);
  EXPECT_EQ(group.g.his.read()[10], 1.1) << "the stretch where the cap was reached";
  group.step({0.1, 0, 0, 0, 0, 0}, {1.2, 1, 1, 0, 0, 0});
  for (double x : group.g.stress.read()) EXPECT_EQ(x, 0.0);
}

// The host updates live elements only: the unit leaves a failed element's
// points as they are.
TEST_F(DeviceViscousFoamUnit, LeavesFailedElementsAsTheyAre) {
  kernel_test::use_kernel_device();
  Group group(cases[3], 2);
  check_cuda(cudaMemcpy(group.g.elem_fail.get(), std::vector<int32_t>{1, 0}.data(), 2 * sizeof(int32_t),
                        cudaMemcpyHostToDevice),
             __FILE__, __LINE__);
  const std::vector<double> u = {0.9, 1, 1, 0, 0, 0, 0.9, 1, 1, 0, 0, 0};
  group.step({-0.1, 0, 0, 0, 0, 0, -0.1, 0, 0, 0, 0, 0}, u);
  const std::vector<double> s = group.g.stress.read(), h = group.g.his.read();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[static_cast<size_t>(i)], 0.0);
  for (int i = 0; i < width; ++i) EXPECT_EQ(h[static_cast<size_t>(i)], group.his[static_cast<size_t>(i)]);
  EXPECT_LT(s[6], -1e5);
}

// A curve the device cannot look up (a function, or one a field drives),
// crush or viscous, keeps the material on the host.
TEST_F(DeviceViscousFoamUnit, ACurveOnlyTheHostCanEvaluateKeepsTheMaterialOnTheHost) {
  // The rows as they were, put back at the end: later tests of the same
  // process expect types without a row.
  std::vector<const MaterialUnitRow*> rows;
  for (int32_t type = 0; type < material_unit_table_size; ++type) rows.push_back(material_unit_row(type));
  install_material_device_units();
  const std::vector<double> prm = parameters(cases[1]);
  EXPECT_TRUE(device_unit_takes_material(material_type_viscous_foam, prm.data()));
  for (int32_t record : {1, 2}) {
    SCOPED_TRACE(record);
    lc_int(record, lc_kind) = kind_run_time;
    EXPECT_FALSE(device_unit_takes_material(material_type_viscous_foam, prm.data()));
    lc_int(record, lc_kind) = kind_tabulated;
  }
  for (int32_t type = 0; type < material_unit_table_size; ++type) set_material_unit_row(type, rows[static_cast<size_t>(type)]);
}

// A cube of viscous foam squeezed along x by an initial velocity field on
// one emulated device, crushing with viscous stress and the
// deviatoric branch: "energy.out" and "part.out" follow the host run's to a
// millionth (the device sums the element's forces in another order).
class DeviceViscousFoamRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceViscousFoamRun, ASqueezedCubeFollowsTheHostRun) {
  std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
  deck = kestova_run::replaced_once(deck,
                                    "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n"
                                    "4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n0.001, 1e-5, 0.002, 1e-4, 0\n",
                                    "*MAT_VISCOUS_FOAM\n\"foam\"\n2, 50.0, 20e6, 0.2, 0, 0, 0, 0\n"
                                    "0.6, 71, 72, 1e-5, 0.5e6, 1.0, 0.05, 2e5\n"
                                    "*CURVE\n71\n0.0, 1e6\n1.0, 3e6\n*CURVE\n72\n0.0, 0.0\n1000.0, 1e5\n");
  deck = kestova_run::replaced_once(deck, "-5000.0, 0.0, 0.0", "-20000.0, 0.0, 0.0");
  deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   1.3e-4, 0.7\n");
  deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 1.0e-6, 1.0\n");
  run_both(deck);
  const auto energy = expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
  ASSERT_FALSE(energy.empty());
  EXPECT_GT(energy.back()[1] + energy.back()[2], 0.1) << "the crush takes most of the squeeze's 0.25 J";
}

}  // namespace device_viscous_foam_unit
