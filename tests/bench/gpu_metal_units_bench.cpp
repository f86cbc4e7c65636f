// Cost of the metal (3) and Johnson-Cook (2) device units on the emulated
// device: one driver call over 10^6 one-point elements, every point flowing
// plastically with its rate factor (the state of a host point after a few
// steps of uniaxial strain, copied to every point and restored before each
// call, and the next step's increment), on one and two kernel threads. The
// metal reads its hardening curve from the device's curve tables and
// searches its plastic strain rate.
//
//   make bench        (never part of make test)
#include <benchmark/benchmark.h>

#include <vector>

#include "gpu/kernels/material_curve.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/device/metal_unit.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_metal.h"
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

std::vector<double> steel() {
  std::vector<double> prm(100, 0.0);
  const double e = 2.0e11, nu = 0.3;
  prm[slot_density - 1] = 7850.0;
  prm[slot_youngs_modulus - 1] = e;
  prm[slot_poissons_ratio - 1] = nu;
  prm[slot_shear_modulus - 1] = prm[slot_elastic_shear_modulus - 1] = e / (2.0 * (1.0 + nu));
  prm[slot_bulk_modulus - 1] = e / (3.0 * (1.0 - 2.0 * nu));
  return prm;
}

// The metal: half kinematic hardening on curve record 1, rate coefficient
// 0.05.
std::vector<double> metal_block() {
  std::vector<double> prm = steel();
  prm[metal::curve - 1] = 1.0;
  prm[metal::xi - 1] = 0.5;
  prm[metal::c - 1] = 0.05;
  prm[metal::eps0 - 1] = 1.0;
  prm[metal::s0 - 1] = prm[metal::strain_limit - 1] = 1e20;
  return prm;
}

std::vector<double> jc_block() {
  std::vector<double> prm = steel();
  prm[jc::a - 1] = 3e8;
  prm[jc::b - 1] = 5e8;
  prm[jc::n - 1] = 0.3;
  prm[jc::c - 1] = 0.014;
  prm[jc::eps0 - 1] = 1.0;
  prm[jc::t0 - 1] = 293.0;
  prm[jc::tm - 1] = 1800.0;
  return prm;
}

// The group's arrays: every point at the host point's state, strained on
// by the same increment.
struct Group {
  Group(const std::vector<double>& start_stress, const std::vector<double>& start_history,
        const double strain[6], const double increment[6]) {
    for (uint64_t i = 0; i < points; ++i) {
      history.insert(history.end(), start_history.begin(), start_history.end());
      stress.insert(stress.end(), start_stress.begin(), start_stress.end());
      strains.insert(strains.end(), strain, strain + 6);
      increments.insert(increments.end(), increment, increment + 6);
    }
    a.ip_fail = device_copy(std::vector<int32_t>(points, 0));
    a.elem_fail = device_copy(std::vector<int32_t>(points, 0));
    a.stress = device_copy(stress);
    a.history = device_copy(history);
    a.strain = device_copy(strains);
    a.strain_inc = device_copy(increments);
    v.ips_per_element = 1;
    v.element_count = points;
    v.family_code = 1;
    v.ip_count = points;
    v.slice_ip_count = points;
    v.time_step = dt;
  }
  ~Group() {
    for (void* p : {static_cast<void*>(a.ip_fail), static_cast<void*>(a.elem_fail), static_cast<void*>(a.stress),
                    static_cast<void*>(a.history), static_cast<void*>(a.strain),
                    static_cast<void*>(a.strain_inc)})
      cudaFree(p);
  }
  void restore() {
    cudaMemcpy(a.history, history.data(), history.size() * sizeof(double), cudaMemcpyHostToDevice);
    cudaMemcpy(a.stress, stress.data(), stress.size() * sizeof(double), cudaMemcpyHostToDevice);
  }
  std::vector<double> history, stress, strains, increments;
  MaterialGroupArrays a;
  MaterialGroupValues v;
};

template <typename Update>
void host_path(Update update, std::vector<double>& sig, std::vector<double>& his, double strain[6],
               const double increment[6]) {
  step_clock.step = dt;
  for (int k = 0; k < 10; ++k) {
    for (int c = 0; c < 6; ++c) strain[c] += increment[c];
    update(strain, increment, sig.data(), his.data());
  }
  for (int c = 0; c < 6; ++c) strain[c] += increment[c];
}

void BM_MetalUnitMillionPoints(benchmark::State& state) {
  use_device(static_cast<int32_t>(state.range(0)));
  // Host curve record 1 for the set-up; its device copy for the unit.
  const std::vector<double> curve_points = {0.0, 3.0e8, 1.0, 8.0e8};
  std::vector<int32_t> head(lc_record_width, 0);
  head[lc_first_pair - 1] = 1;
  head[lc_last_pair - 1] = 2;
  head[lc_kind - 1] = kind_tabulated;
  std::vector<double> prm = metal_block();
  std::vector<double> sig(6, 0.0), his(metal::history_length, 0.0);
  // The set-up's yield stress: the curve at 0.
  his[metal::his_isotropic_yield] = his[metal::his_initial_yield] = 3.0e8;
  his[metal::his_axes] = his[metal::his_axes + 4] = his[metal::his_axes + 8] = 1.0;
  double strain[6] = {}, increment[6] = {1e-3, 0, 0, 0, 0, 0};
  // The host point goes through the device point function with the host's
  // copy of the curve table.
  const metal::PointConstants q = metal::point_constants(prm.data());
  struct Curves {
    const int32_t* head;
    const double* points;
    double value(int32_t record, double x) const { return device_curve_lookup(head, points, record - 1, x); }
    void inverse(int32_t record, double v, double& slope, double& abscissa, double) const {
      device_curve_inverse(head, points, record - 1, v, slope, abscissa);
    }
    void at_point(double, double, double, double, double, double) const {}
  } curves{head.data(), curve_points.data()};
  host_path(
      [&](const double* e, const double* de, double* s, double* h) {
        metal::point_update(q, e, de, s, h, dt, 0.0, curves, [](auto&&...) {});
      },
      sig, his, strain, increment);
  Group g(sig, his, strain, increment);
  g.a.mat_parm = prm.data();
  int32_t* d_head = device_copy(head);
  double* d_points = device_copy(curve_points);
  g.a.curve_head = d_head;
  g.a.curve_points = d_points;
  for (auto _ : state) {
    state.PauseTiming();
    g.restore();
    state.ResumeTiming();
    run_material_metal(g.a, g.v, nullptr);
    cudaDeviceSynchronize();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
  cudaFree(d_head);
  cudaFree(d_points);
}
BENCHMARK(BM_MetalUnitMillionPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JohnsonCookUnitMillionPoints(benchmark::State& state) {
  use_device(static_cast<int32_t>(state.range(0)));
  std::vector<double> prm = jc_block();
  std::vector<double> sig(6, 0.0), his(jc::history_length, 0.0);
  init_mat_jc(prm.data(), sig.data(), his.data());
  double strain[6] = {}, increment[6] = {1e-3, 0, 0, 0, 0, 0};
  host_path(
      [&](const double* e, const double* de, double* s, double* h) {
        int32_t nfail = 0;
        mat_jc(e, de, s, nfail, h, prm.data());
      },
      sig, his, strain, increment);
  Group g(sig, his, strain, increment);
  g.a.mat_parm = prm.data();
  for (auto _ : state) {
    state.PauseTiming();
    g.restore();
    state.ResumeTiming();
    run_material_jc(g.a, g.v, nullptr);
    cudaDeviceSynchronize();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}
BENCHMARK(BM_JohnsonCookUnitMillionPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
