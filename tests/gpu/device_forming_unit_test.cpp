// The sheet-forming device unit (material type 33) against its host model:
// the same total strains and increments go through mat_forming_R and
// through the unit's driver on an emulated device, one one-point element a
// strain path, from the host set-up's history; stresses and histories
// agree within 1e-9 of each quantity's largest value on the path (both
// sides run the same return, pass for pass), with the material axes along
// the global ones and turned 30 degrees about a skew axis. The curves are
// tabulated curves of the model's curve table, read on the device from its
// copy of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/damage_models.h"
#include "materials/device/forming_r_unit.h"
#include "materials/mat_forming_r.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace device_forming_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using device_unit_group::seven_paths;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr int32_t width = forming_r::history_length;
constexpr int32_t steps = 40;
constexpr double shear = 80e9, bulk = 160e9;

// The curves (records 1 and 2): 1 the yield stress, 300 MPa rising to 800
// MPa at a plastic strain of 1; 2 a Lankford coefficient falling from 1.5
// to 0.8 over the same range.
// clang-format off
const std::vector<double> curve_pairs = {
    0.0, 3e8,   1.0, 8e8,
    0.0, 1.5,   1.0, 0.8,
};
// clang-format on
constexpr int32_t curve_ranges[2][2] = {{1, 2}, {3, 4}};

struct Case {
  const char* name;
  double xi;                 // share of kinematic hardening
  double r00, r45, r90;
  int32_t r00_curve;         // record, 0 none
  double turned;             // degrees about the axis (1, 2, 3)
  int32_t damage_type;       // 5: strain damage at a geometric strain of egeo
  double egeo, s0, s1;
  int32_t erosion;
};
// One row a reason: isotropic hardening by the curve's difference slope on
// global axes; mixed hardening through the curve's inverse on turned axes;
// R00 as a curve over the plastic strain; softening past a damage threshold
// to full damage (erosion flag 0: failed points keep a compressive pressure
// only); full damage failing the element (erosion flag 1).
const Case cases[] = {
    {"isotropic hardening, global axes", 0.0, 1.5, 1.0, 0.8, 0, 0.0, 0, 0.0, 0.0, 0.0, 0},
    {"mixed hardening, turned axes", 0.4, 1.5, 1.0, 0.8, 0, 30.0, 0, 0.0, 0.0, 0.0, 0},
    {"R00 over the plastic strain, turned axes", 0.0, 1.0, 1.2, 0.8, 2, 30.0, 0, 0.0, 0.0, 0.0, 0},
    {"softening to full damage, turned axes", 0.0, 1.5, 1.0, 0.8, 0, 30.0, 5, 0.01, 0.3, 0.5, 0},
    {"full damage failing the element", 0.2, 1.5, 1.0, 0.8, 0, 30.0, 5, 0.01, 0.0, 0.0, 1},
};

class DeviceFormingUnit : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_curves = n_functions = n_integral_curves = n_curve_records = max_curve_id = 0;
    put_r("ip_lc_val", curve_pairs);
    for (int32_t c = 0; c < 2; ++c) add_record(c + 1, curve_ranges[c][0], curve_ranges[c][1]);
    n_curves = n_curve_records = 2;
    step_clock.step = 1e-6;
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

  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 7850.0;
    prm[slot_shear_modulus - 1] = shear;
    prm[slot_bulk_modulus - 1] = bulk;
    prm[forming_r::curve - 1] = 1;
    prm[forming_r::xi - 1] = c.xi;
    prm[forming_r::r00 - 1] = c.r00;
    prm[forming_r::r45 - 1] = c.r45;
    prm[forming_r::r90 - 1] = c.r90;
    prm[forming_r::xi_curve - 1 + 1] = c.r00_curve;
    prm[forming_r::s0 - 1] = c.s0;
    prm[forming_r::s1 - 1] = c.s1;
    prm[forming_r::axes_option - 1] = 1;
    prm[slot_damage_type - 1] = c.damage_type;
    prm[slot_erosion_flag - 1] = c.erosion;
    prm[slot_damage_parameters - 1 + strain_damage::egeo - 1] = c.egeo;
    return prm;
  }

  // The set-up history of a point: material axes the global ones turned by
  // the case's angle about (1, 2, 3), as the columns of the axes' words.
  static std::vector<double> history(const Case& c, std::vector<double>& prm) {
    std::vector<double> his(width, 0.0);
    const double n0 = 1.0 / std::sqrt(14.0), n[3] = {n0, 2.0 * n0, 3.0 * n0};
    const double t = c.turned * M_PI / 180.0, co = std::cos(t), si = std::sin(t);
    for (int axis = 0; axis < 3; ++axis)
      for (int i = 0; i < 3; ++i) {
        double r = (i == axis ? co : 0.0) + (1.0 - co) * n[i] * n[axis];
        const int j = 3 - i - axis;
        if (i != axis) r += si * (((axis - i + 3) % 3 == 1) ? -n[j] : n[j]);
        his[static_cast<size_t>(forming_r::his_axes + 3 * axis + i)] = r;
      }
    init_mat_forming_r(prm.data(), his.data(), 1, 1, 0);
    return his;
  }

  // strain(p, k, e): the total strain of path p after step k (1 to n).
  using StrainOf = std::function<void(int32_t, int32_t, double*)>;

  static void ramp(int32_t p, int32_t k, double* e) {
    device_unit_group::ramp_strain(seven_paths[p], k, steps, 0.02, e);
  }

  // A step's values of every path: stress 6, history, the failed flag.
  static Rows run_host(const Case& c, const StrainOf& strain = ramp) {
    std::vector<double> prm = parameters(c);
    Rows out(steps);
    for (int32_t p = 0; p < 7; ++p) {
      double sig[6] = {}, old[6] = {};
      std::vector<double> his = history(c, prm);
      int32_t fail = 0;
      for (int32_t k = 0; k < steps; ++k) {
        double e[6], de[6];
        strain(p, k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        std::copy(e, e + 6, old);
        // A failed element is no longer updated.
        if (fail == 0) mat_forming_R(e, de, sig, fail, his.data(), prm.data(), 1, 1);
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his.begin(), his.end());
        row.push_back(fail != 0 ? 1.0 : 0.0);
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  // The unit's driver over one group of one-point elements, a path each;
  // `residuals` (when given) gets each step's notices.
  static Rows run_device(const Case& c, int32_t threads, const StrainOf& strain = ramp,
                         std::vector<std::vector<double>>* residuals = nullptr) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    std::vector<double> prm = parameters(c);
    const uint64_t count = 7;
    std::vector<double> his;
    for (uint64_t i = 0; i < count; ++i) {
      const std::vector<double> h = history(c, prm);
      his.insert(his.end(), h.begin(), h.end());
    }
    device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * count, 0.0), his);
    const std::vector<int32_t> head(&ia[ip_lc_idat], &ia[ip_lc_idat] + 2 * lc_record_width);
    const std::vector<double> points(&ra[ip_lc_val], &ra[ip_lc_val] + curve_pairs.size());
    DeviceArray<int32_t> curve_head(head);
    DeviceArray<double> curve_points(points);
    DeviceArray<double> work_c(count, 0.0);
    g.a.curve_head = curve_head.get();
    g.a.curve_points = curve_points.get();
    g.a.ip_work_c = work_c.get();
    std::vector<double> notice(count, 0.0);
    g.a.notice = notice.data();
    const MaterialGroupValues v = device_unit_group::one_point_group(count, 1e-6);
    std::vector<double> old(6 * count, 0.0);
    Rows out(steps);
    for (int32_t k = 0; k < steps; ++k) {
      std::vector<double> e, de;
      device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { strain(p, k + 1, ep); });
      device_unit_group::upload(g.strain, e);
      device_unit_group::upload(g.strain_inc, de);
      EXPECT_EQ(run_material_forming_r(g.a, v, nullptr), cudaSuccess);
      check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
      if (residuals != nullptr) residuals->push_back(notice);
      const std::vector<double> s = g.stress.read(), h = g.his.read();
      const std::vector<int32_t> failed = g.elem_fail.read();
      for (uint64_t p = 0; p < count; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        row.push_back(failed[p] != 0 ? 1.0 : 0.0);
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }
};

TEST_F(DeviceFormingUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows host = run_host(c);
    expect_paths_agree(host, run_device(c, 2), 1e-9, device_unit_comparison::path_names(seven_paths));
    double largest_ep = 0.0;
    for (const auto& row : host.back()) largest_ep = std::max(largest_ep, row[6 + forming_r::his_ep]);
    EXPECT_GT(largest_ep, 0.005) << "the paths flow";
  }
}

TEST_F(DeviceFormingUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 1), run_device(c, 2));
  }
}

// What the rows claim, read off the device: with erosion flag 0 a fully
// damaged point carries no stress in tension and only the pressure
// K |ev| in compression; with erosion flag 1 full damage fails the
// element; with Ra = Rb = Rc = 1 the return is von Mises's: the equivalent
// stress of a flowing point is the curve's yield stress at its plastic
// strain.
TEST_F(DeviceFormingUnit, FailedPointsFailingElementsAndTheVonMisesCase) {
  const size_t tension = 2, compression = 3;  // hydrostatic paths
  const Rows soft = run_device(cases[3], 2);
  bool damaged = false;
  for (size_t p = 0; p < 7; ++p) {
    const auto& row = soft.back()[p];
    if (row[6 + forming_r::his_damage] < 1.0) continue;
    damaged = true;
    for (int i = 3; i < 6; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], 0.0) << p;
    EXPECT_EQ(row[0], row[1]);
    EXPECT_LE(row[0], 0.0) << "no tension at a failed point, path " << p;
  }
  EXPECT_TRUE(damaged) << "no path reaches full damage";
  // The hydrostatic paths: damage from the geometric strain only where the
  // strain is deviatoric; force both through full damage by a strain path
  // with shear, then compress or pull.
  auto shear_then = [](double sign) {
    return [sign](int32_t, int32_t k, double* e) {
      const double s = static_cast<double>(k) / steps;
      for (int i = 0; i < 6; ++i) e[i] = 0.0;
      e[3] = 0.06 * std::min(1.0, 2.0 * s);
      const double v = s > 0.5 ? sign * 0.004 * (s - 0.5) : 0.0;
      e[0] = e[1] = e[2] = v;
    };
  };
  const Rows pulled = run_device(cases[3], 2, shear_then(1.0));
  const Rows pushed = run_device(cases[3], 2, shear_then(-1.0));
  ASSERT_GE(pulled.back()[tension][6 + forming_r::his_damage], 1.0);
  ASSERT_GE(pushed.back()[compression][6 + forming_r::his_damage], 1.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pulled.back()[tension][static_cast<size_t>(i)], 0.0) << i;
  const double ev = 3.0 * -0.004 * 0.5;
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(pushed.back()[compression][static_cast<size_t>(i)], bulk * ev) << i;

  const Rows eroding = run_device(cases[4], 2);
  bool failed = false;
  for (size_t p = 0; p < 7; ++p)
    if (eroding.back()[p][6 + forming_r::his_damage] >= 1.0) {
      failed = true;
      EXPECT_EQ(eroding.back()[p].back(), 1.0) << "the element fails, path " << p;
    }
  EXPECT_TRUE(failed);

  Case mises = cases[0];
  mises.r00 = mises.r45 = mises.r90 = 1.0;
  mises.turned = 30.0;
  const Rows flow = run_device(mises, 2);
  for (size_t p = 0; p < 7; ++p) {
    const auto& row = flow.back()[p];
    const double ep = row[6 + forming_r::his_ep];
    if (ep <= 0.0 || seven_paths[p].cyclic) continue;  // the cyclic path ends unloaded
    const double mean = (row[0] + row[1] + row[2]) / 3.0;
    const double s[6] = {row[0] - mean, row[1] - mean, row[2] - mean, row[3], row[4], row[5]};
    EXPECT_NEAR(von_mises_of(s), 3e8 + 5e8 * ep, 1e-9 * 3e8) << seven_paths[p].name;
  }
}

// Past its pass limit the return leaves the residual as the point's
// notice (0 for every converged point), the value the host prints.
TEST_F(DeviceFormingUnit, AnUnconvergedReturnLeavesItsResidualAsTheNotice) {
  Case hard = cases[0];
  hard.r00 = 0.05;
  hard.r45 = 50.0;
  hard.r90 = 0.05;
  // Steps of 0.5 % strain along every path: trial stresses far outside.
  auto jump = [](int32_t p, int32_t k, double* e) {
    device_unit_group::ramp_strain(seven_paths[p], k, steps, 0.2, e);
  };
  std::vector<std::vector<double>> residuals;
  run_device(hard, 2, jump, &residuals);
  testing::internal::CaptureStdout();
  run_host(hard, jump);
  const std::string host = testing::internal::GetCapturedStdout();
  // The host's lines, in path and step order, against the device's notices.
  std::ostringstream device;
  for (int32_t p = 0; p < 7; ++p)
    for (const auto& step : residuals) {
      const double r = step[static_cast<size_t>(p)];
      if (r == 0.0) continue;
      char line[96];
      std::snprintf(line, sizeof line, " Bad convergence in mat_forming_R: 1 1 %g\n", r);
      device << line;
    }
  EXPECT_NE(host.find("Bad convergence"), std::string::npos) << "the case does not converge on the host";
  EXPECT_EQ(device.str(), host);
}

// The squeezed cube of tests/decks/thermal/zerilli_armstrong_heating.k made
// of the sheet-forming material on skew axes of a fixed system, run
// for 25 us on the host and on an emulated device: "energy.out" and
// "part.out" follow the host's to a millionth of each file's largest value,
// and with Lankford coefficients the return cannot meet in ten passes the
// device path prints the host's lines, the same lines in the same order.
class DeviceFormingUnitRun : public device_unit_comparison::DeviceUnitRun {
 protected:
  static std::string forming_cube(const std::string& r_values) {
    const char* const za_card =
        "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
        "0.001, 1e-5, 0.002, 1e-4, 0\n";
    // Axes from a fixed system turned about z and tilted (axes option 1).
    const std::string card = "*MAT_FORMING_R\n\"sheet\"\n2, 7850.0, 2.1e11, 0.3, 0, 0, 0, 0\n22, 0.3, " + r_values +
                             ", 0, 0, 5\n1\n*CURVE\n22\n0.0, 3.0e8\n1.0, 8.0e8\n"
                             "*COORDINATE_SYSTEM_FIXED\n5, 0.0, 0.0, 0.0\n0.8, 0.6, 0.0, -0.36, 0.48, 0.8\n";
    std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
    deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   2.5e-5, 0.7\n");
    deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
    return kestova_run::replaced_once(deck, za_card, card);
  }
  // The lines of the run's screen output that hold `text`.
  std::string lines_with(const std::string& output, const std::string& text) {
    std::istringstream in(output);
    std::string line, out;
    while (std::getline(in, line))
      if (line.find(text) != std::string::npos) out += line + "\n";
    return out;
  }
};

TEST_F(DeviceFormingUnitRun, ASqueezedSheetCubeFollowsTheHostRun) {
  run_both(forming_cube("1.5, 1.0, 0.8"));
  const auto energy = expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
  ASSERT_GE(energy.size(), 21u);
  EXPECT_GT(energy.back()[2], 0.01) << "the cube flows";
}

TEST_F(DeviceFormingUnitRun, UnconvergedReturnsPrintTheHostsLinesOnTheDevicePath) {
  // Squeezed four times as fast: steps of about 1.5 % strain.
  const std::string deck =
      kestova_run::replaced_once(forming_cube("0.05, 50.0, 0.05"), "-5000.0", "-20000.0");
  write("host.k", deck);
  write("gpu.k", on_device(deck));
  const kestova_run::RunResult host = run({"i=host.k", "o=host/"});
  ASSERT_EQ(host.exit_code, 0) << host.output;
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const kestova_run::RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
  EXPECT_NE(read(folder_ / "gpu" / "gpu.info").find("lhex stress"), std::string::npos);
  const std::string lines = lines_with(host.output, " Bad convergence in mat_forming_R: ");
  EXPECT_NE(lines, "") << "the deck's returns converge";
  EXPECT_EQ(lines_with(gpu.output, " Bad convergence in mat_forming_R: "), lines);
}

}  // namespace device_forming_unit
