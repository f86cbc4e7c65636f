// The fabric device unit (material type 44) against its host model: the
// same total strains, increments, stretch tensors and point volumes go
// through mat_fabric and through the unit's driver on an emulated device,
// one one-point element a strain path, from the host set-up's history, and
// the stresses, histories and failure words agree within 1e-9 of each
// quantity's largest value on the path (the update has no iteration), with
// the material axes along the global ones and turned 30 degrees about a
// skew axis. An element whose point fails is left alone on both sides from
// the next step on, as the host's stress update leaves a failed element.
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
#include "materials/device/fabric_unit.h"
#include "materials/mat_fabric.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace device_fabric_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr int32_t width = fabric::history_length;
constexpr int32_t steps = 40;
constexpr double volume0 = 1e-6, dt = 1e-6;
const double quarter = M_PI / 4.0;

struct Case {
  const char* name;
  double turned;  // degrees about the axis (1, 2, 3)
  double angle[4], fraction[4];
  double xi, locking;
  double rate_exponent, eps_0, p_exponent, p_reference;
  double comp_c, comp_n;
  double amplitude;
};
// One row a reason: two crossed families with the viscous stress on global
// and on turned axes; four families with the rate and pressure factors and
// compaction on turned axes; an empty first family before a second one
// that carries compression, on turned axes.
const Case cases[] = {
    {"two families, global axes", 0.0, {0, 2 * quarter, 0, 0}, {0.3, 0.2, 0, 0}, 0, 0.01, 0, 0, 0, 0, 0, 0, 0.1},
    {"two families, axes turned 30 degrees about a skew axis", 30.0, {0, 2 * quarter, 0, 0}, {0.3, 0.2, 0, 0},
     0, 0.01, 0, 0, 0, 0, 0, 0, 0.1},
    {"four families, rate and pressure factors, compaction, turned axes", 30.0,
     {0, quarter, 2 * quarter, 3 * quarter}, {0.1, 0.1, 0.1, 0.1}, 0, 0.01, 0.05, 1e3, 0.5, 1e7, 1e6, 2.0, 0.1},
    {"empty first family, compressed fibres, turned axes", 30.0, {0, quarter / 1.5, 0, 0}, {0, 0.3, 0, 0}, 0.5, 0.0,
     0, 0, 0, 0, 0, 0, 0.1},
};

double volume_of(const double e[6]) { return volume0 * (1.0 + e[0] + e[1] + e[2]); }

// The stretch tensor of a small strain: I plus the strain (halved shears).
void stretch_of(const double e[6], double u[6]) {
  for (int i = 0; i < 3; ++i) u[i] = 1.0 + e[i];
  for (int i = 3; i < 6; ++i) u[i] = 0.5 * e[i];
}

class DeviceFabricUnit : public ModelTest {
 protected:
  void TearDown() override {
    step_clock.step = 0.0;
    step_clock.time = 0.0;
    ModelTest::TearDown();
  }

  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 1200.0;
    prm[slot_youngs_modulus - 1] = 1e7;
    prm[slot_poissons_ratio - 1] = 0.3;
    prm[slot_shear_modulus - 1] = 1e7 / 2.6;
    prm[slot_bulk_modulus - 1] = 1e7 / 1.2;
    prm[fabric::e_f - 1] = 50e9;
    prm[fabric::eps_l - 1] = c.locking;
    prm[fabric::eps_f0 - 1] = 0.05;
    prm[fabric::eps_f1 - 1] = 0.07;
    prm[fabric::eps_erode - 1] = 0.06;
    prm[fabric::sig_y - 1] = 1e6;
    prm[fabric::comp_c - 1] = c.comp_c;
    prm[fabric::comp_n - 1] = c.comp_n;
    for (int k = 0; k < 4; ++k) {
      prm[fabric::angle1 - 1 + k] = c.angle[k];
      prm[fabric::fraction1 - 1 + k] = c.fraction[k];
    }
    prm[fabric::c - 1] = 10.0;
    prm[fabric::xi - 1] = c.xi;
    prm[fabric::rate_exponent - 1] = c.rate_exponent;
    prm[fabric::eps_0 - 1] = c.eps_0;
    prm[fabric::p_exponent - 1] = c.p_exponent;
    prm[fabric::p_reference - 1] = c.p_reference;
    return prm;
  }

  // The set-up history of a point whose axes are those of the global frame
  // turned by the case's angle about (1, 2, 3); set-up also counts the
  // families into the parameters.
  static std::vector<double> history(const Case& c, std::vector<double>& prm) {
    std::vector<double> his(width, 0.0);
    const double n0 = 1.0 / std::sqrt(14.0), n[3] = {n0, 2.0 * n0, 3.0 * n0};
    const double t = c.turned * M_PI / 180.0, co = std::cos(t), si = std::sin(t);
    for (int axis = 0; axis < 3; ++axis)
      for (int i = 0; i < 3; ++i) {
        // Column `axis` of the rotation co I + si [n]x + (1 - co) n n^T.
        double r = (i == axis ? co : 0.0) + (1.0 - co) * n[i] * n[axis];
        const int j = 3 - i - axis;  // the third index when i != axis
        if (i != axis) r += si * (((axis - i + 3) % 3 == 1) ? -n[j] : n[j]);
        his[static_cast<size_t>(fabric::his_directions + 3 * axis + i)] = r;
      }
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    init_mat_fabric(prm.data(), his.data(), s1, s2, s3);
    return his;
  }

  // strain(p, k, e): the total strain of path p after step k (1 to n).
  using StrainOf = std::function<void(int32_t, int32_t, double*)>;

  // The host model, a path a point; a point that fails leaves its element
  // failed, which no later step updates.
  static Rows run_host(const Case& c, int32_t paths, int32_t n, const StrainOf& strain, double step = dt) {
    std::vector<double> prm = parameters(c);
    Rows out(static_cast<size_t>(n));
    step_clock.step = step;
    for (int32_t p = 0; p < paths; ++p) {
      double sig[6] = {}, old[6] = {};
      std::vector<double> his = history(c, prm);
      int32_t failed = 0;
      for (int32_t k = 0; k < n; ++k) {
        double e[6], de[6], u[6];
        strain(p, k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        for (int i = 0; i < 6; ++i) old[i] = e[i];
        stretch_of(e, u);
        step_clock.time = (k + 1) * step;
        if (failed == 0) mat_fabric(e, de, sig, his.data(), volume_of(e), prm.data(), u, failed);
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his.begin(), his.end());
        row.push_back(failed);
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  // The unit's driver over one group of one-point elements, a path each;
  // the elements of `failed` are failed from the start. `elements` gets the
  // element failure words after the last step.
  static Rows run_device(const Case& c, int32_t paths, int32_t n, const StrainOf& strain, int32_t threads,
                         const std::vector<int32_t>& failed = {}, double step = dt,
                         std::vector<int32_t>* elements = nullptr) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    std::vector<double> prm = parameters(c);
    const uint64_t count = static_cast<uint64_t>(paths);
    std::vector<double> his, stresses(6 * count, 0.0);
    for (uint64_t i = 0; i < count; ++i) {
      const std::vector<double> h = history(c, prm);
      his.insert(his.end(), h.begin(), h.end());
    }
    device_unit_group::PointGroup g(prm.data(), stresses, his);
    std::vector<int32_t> fail(count, 0);
    for (const int32_t e : failed) fail[static_cast<size_t>(e)] = 1;
    check_cuda(cudaMemcpy(g.elem_fail.get(), fail.data(), fail.size() * sizeof(int32_t), cudaMemcpyHostToDevice),
               __FILE__, __LINE__);
    DeviceArray<double> volume(count, volume0), stretch(6 * count, 0.0);
    g.a.volume = volume.get();
    g.a.stretch = stretch.get();
    DeviceArray<float> damage(count, 0.0f), plastic(count, 0.0f);
    g.a.ip_damage = damage.get();
    g.a.ip_plastic_strain = plastic.get();
    MaterialGroupValues v = device_unit_group::one_point_group(count, step);
    v.damage_output = 1;
    std::vector<double> old(6 * count, 0.0);
    Rows out(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      std::vector<double> e, de, vol(count), u(6 * count);
      device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { strain(p, k + 1, ep); });
      for (uint64_t p = 0; p < count; ++p) {
        vol[p] = volume_of(&e[6 * p]);
        stretch_of(&e[6 * p], &u[6 * p]);
      }
      device_unit_group::upload(g.strain, e);
      device_unit_group::upload(g.strain_inc, de);
      device_unit_group::upload(volume, vol);
      device_unit_group::upload(stretch, u);
      v.sim_time = (k + 1) * step;
      EXPECT_EQ(run_material_fabric(g.a, v, nullptr), cudaSuccess);
      check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
      const std::vector<double> s = g.stress.read(), h = g.his.read();
      const std::vector<int32_t> ip = g.ip_fail.read();
      const std::vector<float> d = damage.read(), ep = plastic.read();
      for (uint64_t p = 0; p < count; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        row.push_back(ip[p]);
        if (fail[p] == 0) {
          EXPECT_EQ(d[p], static_cast<float>(h[width * p + fabric::his_damage])) << "damage output";
          EXPECT_EQ(ep[p], static_cast<float>(h[width * p + fabric::his_plastic])) << "plastic-strain output";
        }
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    if (elements != nullptr) *elements = g.elem_fail.read();
    return out;
  }

  static StrainOf standard(double amplitude) {
    return [amplitude](int32_t p, int32_t k, double* e) {
      device_unit_group::ramp_strain(device_unit_group::seven_paths[p], k, steps, amplitude, e);
    };
  }
};

constexpr size_t his = 6;                   // the history's first value in a row
constexpr size_t point_failed = his + width;  // the point's failure word

TEST_F(DeviceFabricUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> elements;
    const Rows device = run_device(c, 7, steps, standard(c.amplitude), 2, {}, dt, &elements);
    expect_paths_agree(run_host(c, 7, steps, standard(c.amplitude)), device, 1e-9,
                       device_unit_comparison::path_names(device_unit_group::seven_paths));
    // The comparison covers matrix flow, fibre damage and a failing point
    // whose element the failure check fails.
    double ep = 0.0, damage = 0.0;
    for (const auto& step : device)
      for (const auto& row : step) {
        ep = std::max(ep, row[his + fabric::his_plastic]);
        damage = std::max(damage, row[his + fabric::his_damage]);
      }
    EXPECT_GT(ep, 0.0) << "the matrix never flows";
    EXPECT_GT(damage, 0.0) << "no fibre is damaged";
    int32_t failed_points = 0, failed_elements = 0;
    for (size_t p = 0; p < 7; ++p) {
      failed_points += device.back()[p][point_failed] != 0.0 ? 1 : 0;
      failed_elements += elements[p] > 0 ? 1 : 0;
    }
    EXPECT_GT(failed_points, 0) << "no point fails";
    EXPECT_EQ(failed_elements, failed_points) << "each failed point fails its one-point element";
  }
}

TEST_F(DeviceFabricUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 7, steps, standard(c.amplitude), 1),
                     run_device(c, 7, steps, standard(c.amplitude), 2));
  }
}

// A fabric whose only fibres are its second family (fractions 0 and 0.3)
// carries them as the same fabric given them as its first family: every
// family with a fraction other than 0 is updated, on the host and on the
// device, and the fibres carry most of the stress along their direction.
TEST_F(DeviceFabricUnit, AnEmptyFamilyBeforeAnotherLeavesItsFibresInPlace) {
  Case second = cases[1];
  second.angle[1] = quarter / 1.5;
  second.fraction[0] = 0.0;
  second.fraction[1] = 0.3;
  Case first = second;
  first.angle[0] = quarter / 1.5;
  first.fraction[0] = 0.3;
  first.fraction[1] = 0.0;
  const auto stresses = [](const Rows& rows) {
    Rows s = rows;
    for (auto& step : s)
      for (auto& row : step) row.resize(6);
    return s;
  };
  const Rows host = run_host(second, 7, steps, standard(0.03));
  const Rows device = run_device(second, 7, steps, standard(0.03), 2);
  expect_same_bits(stresses(run_host(first, 7, steps, standard(0.03))), stresses(host));
  expect_same_bits(stresses(run_device(first, 7, steps, standard(0.03), 2)), stresses(device));
  expect_paths_agree(host, device, 1e-9, device_unit_comparison::path_names(device_unit_group::seven_paths));
  // Uniaxial tension to 0.03: the fibres, at an angle to the pull, carry
  // some sixty times the matrix's 4e5.
  const auto& r = device.back()[0];
  EXPECT_GT(r[0], 1e7);
  EXPECT_GT(r[his + fabric::his_last_strain + 1], 0.0) << "the second family's strain";
}

// The guards of the rate and pressure factors, alike on both sides: a zero
// reference makes a factor 1 (as its exponent 0 does); a base below 0 is
// held at 0 (a pressure factor of 0 puts both failure strains at 0, so a
// stretched fibre breaks at once rather than turning NaN); a step of 1e-20
// or less has no rate and no viscous stress.
TEST_F(DeviceFabricUnit, TheFactorsGuardsHoldOnTheDeviceAsOnTheHost) {
  Case plain = cases[1];
  Case zero_refs = plain;
  zero_refs.rate_exponent = 0.5;
  zero_refs.p_exponent = 0.5;
  expect_same_bits(run_device(plain, 7, steps, standard(0.1), 2), run_device(zero_refs, 7, steps, standard(0.1), 2));

  Case floored = plain;
  floored.p_exponent = 0.5;
  floored.p_reference = 1e3;  // uniaxial tension: p / 1e3 + 1 far below 0
  const Rows f = run_device(floored, 1, 3, standard(0.1), 2);
  expect_paths_agree(run_host(floored, 1, 3, standard(0.1)), f, 1e-9, {"uniaxial tension"});
  EXPECT_EQ(f[0][0][his + fabric::his_family_damage], 1.0);
  for (size_t q = 0; q < f[2][0].size(); ++q) EXPECT_FALSE(std::isnan(f[2][0][q])) << "value " << q;

  Case rated = plain;
  rated.rate_exponent = 0.5;
  rated.eps_0 = 1.0;
  const Rows tiny = run_device(rated, 7, 10, standard(0.1), 2, {}, 1e-20);
  expect_paths_agree(run_host(rated, 7, 10, standard(0.1), 1e-20), tiny, 1e-9,
                     device_unit_comparison::path_names(device_unit_group::seven_paths));
  expect_same_bits(run_device(plain, 7, 10, standard(0.1), 2, {}, 1e-20), tiny);
  for (const auto& step : tiny)
    for (const auto& row : step)
      for (int k = 0; k < 6; ++k) EXPECT_EQ(row[his + fabric::his_viscous + k], 0.0);
}

// A fabric without fibres is its matrix alone: the unit runs the instance
// of no family (the pressure of the bulk modulus), as the host.
TEST_F(DeviceFabricUnit, WithoutFibresTheMatrixAloneAsTheHost) {
  Case none = cases[0];
  for (double& f : none.fraction) f = 0.0;
  const Rows device = run_device(none, 7, 10, standard(0.01), 2);
  expect_paths_agree(run_host(none, 7, 10, standard(0.01)), device, 1e-9,
                     device_unit_comparison::path_names(device_unit_group::seven_paths));
  const auto& r = device.back()[3];  // hydrostatic compression
  EXPECT_NEAR(-(r[0] + r[1] + r[2]) / 3.0, 1e7 / 1.2 * 0.0075, 1e-9 * 1e7);
}

// A failed element's point is left as it is (the framework zeroes its
// stresses, as the host does, and no model runs for it).
TEST_F(DeviceFabricUnit, SkipsThePointsOfFailedElements) {
  const Rows device = run_device(cases[0], 7, 5, standard(0.1), 2, {1, 4});
  for (const size_t p : {size_t{1}, size_t{4}}) {
    const auto& row = device.back()[p];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], 0.0);
    EXPECT_EQ(row[his + fabric::his_last_strain], 0.0) << "history untouched";
  }
  EXPECT_NE(device.back()[0][0], 0.0) << "a live element's point is updated";
}

}  // namespace device_fabric_unit

namespace device_fabric_unit {

// The cube of tests/decks/thermal/zerilli_armstrong_heating.k made of a
// fabric with fibres along x and pulled apart along x for 25 us (a strain
// of 0.125, the fibres damaged past 0.05), run on the host and on an
// emulated device: "energy.out" and "part.out" follow the host run's to a
// millionth of each file's largest value (the device sums the element's
// forces in another order). The fabric given its fibres as the second of
// two families (fractions 0 and 0.3) gives the same rows as the one given
// them as its first, on both sides: an empty family no longer hides the
// families behind it.
class DeviceFabricUnitRun : public device_unit_comparison::DeviceUnitRun {
 protected:
  static std::string pulled_cube(const std::string& fractions) {
    const char* const za_card =
        "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
        "0.001, 1e-5, 0.002, 1e-4, 0\n";
    const std::string fabric_card = "*MAT_FABRIC\n\"fabric\"\n2, 1200.0, 1e7, 0.3, 0, 0, 0, 0\n"
                                    "50e9, 0.01, 0.05, 0.5, 0.06, 1e6, 0, 0\n0, 0, 0, 0, " +
                                    fractions + ", 0, 0\n10\n";
    std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
    deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   2.5e-5, 0.7\n");
    deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
    deck = kestova_run::replaced_once(deck, "-5000.0", "5000.0");
    return kestova_run::replaced_once(deck, za_card, fabric_card);
  }
  std::vector<std::vector<double>> rows(const std::string& side, const std::string& file) {
    return kestova_run::number_rows(read(folder_ / side / file));
  }
};

TEST_F(DeviceFabricUnitRun, APulledFabricCubeFollowsTheHostRunWhicheverFamilyHoldsItsFibres) {
  run_both(pulled_cube("0.3, 0"));
  expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
  const auto first_host = rows("host", "energy.out"), first_device = rows("gpu", "energy.out");
  ASSERT_GE(first_host.size(), 21u);
  EXPECT_GT(first_host.back()[1] + first_host.back()[2], 0.01) << "the cube takes internal energy";

  run_both(pulled_cube("0, 0.3"));
  expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
  EXPECT_EQ(rows("host", "energy.out"), first_host) << "host";
  EXPECT_EQ(rows("gpu", "energy.out"), first_device) << "device";
}

}  // namespace device_fabric_unit
