// Cost of the crushable foam (22), HSS (50) and 2018 concrete (51) device
// units on the emulated device: one driver call over 10^6 one-point
// elements, on one and two kernel threads. Every point starts from the
// state of a host point after ten steps of its strain path (copied to
// every point and restored before each call) and takes the next step's
// increment: the foam crushing under hydrostatic compression with its
// damping stress, the HSS metal flowing on its Hosford surface with the
// viscous stress, the concrete on its cap with the power-law rate terms.
//
//   make bench        (never part of make test)
#include <benchmark/benchmark.h>

#include <vector>

#include "materials/device/concrete_unit.h"
#include "materials/device/foam_unit.h"
#include "materials/device/hss_unit.h"
#include "materials/mat_concrete_cap.h"
#include "materials/mat_crushable_foam.h"
#include "materials/mat_hss.h"
#include "numerics/curves/curve_table.h"
#include "platform/device_emulation.h"
#include "state/material_slots.h"
#include "state/run_control.h"
#include "device_bench_support.h"

namespace {

using device_bench::device_copy;
using device_bench::use_device;

constexpr uint64_t points = 1000000;
constexpr double dt = 1e-6;

// The group's arrays: every point at the host point's state, strained on
// by the same increment; the curve tables of one tabulated curve.
struct Group {
  Group(const std::vector<double>& prm, const std::vector<double>& start_stress,
        const std::vector<double>& start_history, const double strain[6], const double increment[6],
        const std::vector<double>& curve)
      : parameters(prm) {
    for (uint64_t i = 0; i < points; ++i) {
      history.insert(history.end(), start_history.begin(), start_history.end());
      stress.insert(stress.end(), start_stress.begin(), start_stress.end());
      strains.insert(strains.end(), strain, strain + 6);
      increments.insert(increments.end(), increment, increment + 6);
    }
    std::vector<int32_t> head(lc_record_width, 0);
    head[lc_first_pair - 1] = 1;
    head[lc_last_pair - 1] = static_cast<int32_t>(curve.size() / 2);
    head[lc_kind - 1] = kind_tabulated;
    a.mat_parm = parameters.data();
    keep(a.ip_fail = device_copy(std::vector<int32_t>(points, 0)));
    keep(a.elem_fail = device_copy(std::vector<int32_t>(points, 0)));
    keep(a.stress = device_copy(stress));
    keep(a.history = device_copy(history));
    keep(a.strain = device_copy(strains));
    keep(a.strain_inc = device_copy(increments));
    keep(a.elem_size = device_copy(std::vector<double>(points, 0.01)));
    keep(a.elem_stiffness = device_copy(std::vector<double>(6 * points, 0.0)));
    keep(a.ip_bulk = device_copy(std::vector<double>(points, 0.0)));
    keep(a.ip_work_c = device_copy(std::vector<double>(points, 0.0)));
    keep(a.ip_work_d = device_copy(std::vector<double>(points, 0.0)));
    int32_t* d_head = device_copy(head);
    double* d_curve = device_copy(curve);
    keep(d_head);
    keep(d_curve);
    a.curve_head = d_head;
    a.curve_points = d_curve;
    v.ips_per_element = 1;
    v.element_count = points;
    v.family_code = 1;
    v.ip_count = points;
    v.slice_ip_count = points;
    v.time_step = dt;
    v.sim_time = 10 * dt;
  }
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group() {
    for (void* p : blocks) cudaFree(p);
  }
  void keep(void* block) { blocks.push_back(block); }
  void restore() {
    cudaMemcpy(a.history, history.data(), history.size() * sizeof(double), cudaMemcpyHostToDevice);
    cudaMemcpy(a.stress, stress.data(), stress.size() * sizeof(double), cudaMemcpyHostToDevice);
  }
  std::vector<double> parameters, history, stress, strains, increments;
  std::vector<void*> blocks;
  MaterialGroupArrays a;
  MaterialGroupValues v;
};

// Ten host steps of `increment` from `strain`; strain ends one increment
// further, the next step's total.
template <typename Update>
void host_path(Update update, std::vector<double>& sig, std::vector<double>& his, double strain[6],
               const double increment[6]) {
  step_clock.step = dt;
  for (int k = 0; k < 10; ++k) {
    step_clock.time = k * dt;
    for (int c = 0; c < 6; ++c) strain[c] += increment[c];
    update(strain, increment, sig.data(), his.data());
  }
  for (int c = 0; c < 6; ++c) strain[c] += increment[c];
}

template <typename Run>
void time_unit(benchmark::State& state, Group& g, Run run) {
  for (auto _ : state) {
    state.PauseTiming();
    g.restore();
    state.ResumeTiming();
    run(g.a, g.v, nullptr);
    cudaDeviceSynchronize();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}

void BM_FoamUnitMillionPoints(benchmark::State& state) {
  use_device(static_cast<int32_t>(state.range(0)));
  // The crush curve: record 1 of the device's table, its line on the host.
  const std::vector<double> curve = {0.0, 1.0e6, 1.0, 3.0e6};
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 100.0;
  prm[slot_youngs_modulus - 1] = 1e8;
  prm[slot_shear_modulus - 1] = 5e7;
  prm[slot_bulk_modulus - 1] = 1e8 / 3.0;
  prm[foam::tension_cutoff - 1] = 5e5;
  prm[foam::damping - 1] = 0.1;
  prm[foam::crush_curve - 1] = 1.0;
  const foam::PointConstants q = foam::point_constants(prm.data());
  std::vector<double> sig(6, 0.0), his(foam::history_length, 0.0);
  double strain[6] = {}, increment[6] = {-2e-3, -2e-3, -2e-3, 0, 0, 0};
  host_path(
      [&](const double* e, const double* de, double* s, double* h) {
        foam::point_update(
            q, e, de, s, 0.01, h, dt,
            [](double x) { return 1e6 + 2e6 * x; },  // the crush curve's line
            [](auto&&...) {});
      },
      sig, his, strain, increment);
  Group g(prm, sig, his, strain, increment, curve);
  time_unit(state, g, run_material_foam);
}
BENCHMARK(BM_FoamUnitMillionPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HssUnitMillionPoints(benchmark::State& state) {
  use_device(static_cast<int32_t>(state.range(0)));
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 7850.0;
  prm[slot_youngs_modulus - 1] = 2e11;
  prm[slot_poissons_ratio - 1] = 0.3;
  prm[slot_heat_capacity - 1] = 450.0;
  prm[slot_work_conversion - 1] = 0.9;
  prm[hss::a - 1] = 4e8;
  prm[hss::b - 1] = 6e8;
  prm[hss::n - 1] = 0.4;
  prm[hss::c - 1] = 2e3;
  prm[hss::cdec - 1] = 1e-5;
  prm[hss::hosford - 1] = 8.0;
  std::vector<double> sig(6, 0.0), his(hss::history_length, 0.0);
  his[1] = 293.0;
  init_mat_hss(prm.data(), his.data(), 1e-9);
  double strain[6] = {}, increment[6] = {1e-3, -5e-4, -5e-4, 0, 0, 0};
  host_path(
      [&](const double* e, const double* de, double* s, double* h) {
        double k3 = 0.0, k4 = 0.0;
        int32_t nfail = 0;
        mat_hss(e, de, s, h, prm.data(), k4, k3, nfail, 1, 1);
      },
      sig, his, strain, increment);
  Group g(prm, sig, his, strain, increment, {0.0, 0.0, 1.0, 1.0});
  time_unit(state, g, run_material_hss);
}
BENCHMARK(BM_HssUnitMillionPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Concrete2018UnitMillionPoints(benchmark::State& state) {
  use_device(static_cast<int32_t>(state.range(0)));
  std::vector<double> prm(100, 0.0);
  const double ft = 4e6, fc = 40e6, eta = 3.0 * (fc / 2.0 - ft) / (ft + fc);
  prm[slot_density - 1] = 2300.0;
  prm[slot_youngs_modulus - 1] = 24e9;
  prm[slot_shear_modulus - 1] = 12e9;
  prm[concrete::k0 - 1] = 14e9;
  prm[concrete::kl - 1] = 30e9;
  prm[concrete::p0 - 1] = 30e6;
  prm[concrete::pl - 1] = 500e6;
  prm[concrete::eps_l - 1] = 0.05;
  prm[concrete::f_t - 1] = ft;
  prm[concrete::f_c - 1] = fc;
  prm[concrete::rs - 1] = 2e5;
  prm[concrete::rp - 1] = 0.5;
  prm[concrete::epsf_t - 1] = 0.001;
  prm[concrete::epsf_c - 1] = 0.01;
  prm[concrete::c - 1] = 1e4;
  prm[concrete::gi - 1] = 1e-5;
  prm[concrete::xi - 1] = fc / 60e6;
  prm[concrete::eta - 1] = eta;
  prm[concrete::ps - 1] = -3.0 * (ft * fc / (ft + fc)) / (2.0 * eta);
  std::vector<double> sig(6, 0.0), his(concrete::history_length, 0.0);
  double s3 = 0.0;
  init_mat_concrete_2018(prm.data(), his.data(), s3, 1.25e-7);
  double strain[6] = {}, increment[6] = {-1e-3, -1e-3, -1e-3, 2e-4, 0, 0};
  host_path(
      [&](const double* e, const double* de, double* s, double* h) {
        double k2 = 0.0, k4 = 0.0;
        mat_concrete_2018(e, de, s, h, prm.data(), k2, k4);
      },
      sig, his, strain, increment);
  Group g(prm, sig, his, strain, increment, {0.0, 0.0, 1.0, 1.0});
  time_unit(state, g, run_material_concrete_2018);
}
BENCHMARK(BM_Concrete2018UnitMillionPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
