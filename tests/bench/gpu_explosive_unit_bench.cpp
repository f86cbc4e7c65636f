// Cost of the reactive explosive's device unit on the emulated device: one
// driver call over 10^6 one-point elements, every point a burning mixture
// whose pressure equilibrium iterates (the state of a host point after a
// few compressed steps, copied to every point and restored before each
// call), on one and two kernel threads.
//
//   make bench        (never part of make test)
#include <benchmark/benchmark.h>

#include <vector>

#include "materials/device/lee_tarver_unit.h"
#include "materials/mat_lee_tarver.h"
#include "platform/device_emulation.h"
#include "state/material_slots.h"
#include "state/run_control.h"
#include "device_bench_support.h"

namespace {

using device_bench::device_copy;
using device_bench::use_device;

// Builds the parameter block; slot numbers count from 1, hence the - 1 at each index, and slots
// not set here stay zero.
std::vector<double> explosive() {
  std::vector<double> prm(100, 0.0);
  const double values[] = {7.781e13, -5.031e9, 11.3, 1.13, 0.8938, 8.524e11, 1.802e10, 4.6, 1.3, 0.38, 8.5e9};
  // Fills eleven consecutive slots from a_ur on, so the order of values must match the slot order:
  // values[0] goes to a_ur and values[10] to a_ur + 10.
  for (int32_t k = 0; k < 11; ++k) prm[static_cast<size_t>(lee_tarver::a_ur - 1 + k)] = values[k];
  prm[slot_density - 1] = 1842.0;
  prm[slot_shear_modulus - 1] = 3.54e9;
  prm[lee_tarver::a - 1] = 0.2e9;
  prm[lee_tarver::a_burn - 1] = 0.01;
  prm[lee_tarver::b_burn - 1] = prm[lee_tarver::c_burn - 1] = 0.667;
  prm[lee_tarver::d_burn - 1] = 0.333;
  prm[lee_tarver::i_burn - 1] = 1e14;
  prm[lee_tarver::x_burn - 1] = 4.0;
  prm[lee_tarver::y_burn - 1] = 2.0;
  prm[lee_tarver::f1 - 1] = 0.3;
  prm[lee_tarver::f2 - 1] = prm[lee_tarver::f3 - 1] = 1.0;
  prm[lee_tarver::g1 - 1] = 1e-11;
  return prm;
}

void BM_ExplosiveUnitMillionPoints(benchmark::State& state) {
  use_device(static_cast<int32_t>(state.range(0)));
  std::vector<double> prm = explosive();
  // A host point compressed until its mixture burns.
  std::vector<double> his(lee_tarver::history_length, 0.0);
  // The stress starts from zero; s1 and s2 only receive results of the initialisation and are not
  // used afterwards.
  double s1 = 0.0, s2 = 0.0, sig[6] = {};
  init_mat_lee_tarver(prm.data(), his.data(), 1e-6, 8e-6, s1, s2);
  const double squeeze[6] = {-1e-3, -1e-3, -1e-3, 0, 0, 0};
  step_clock.step = 1e-7;
  // Stops as soon as his_f reaches 0.05, or after 40 steps at the latest. Each step adds -1e-3 to
  // the three direct strains, about -0.003 in volume, so the point is squeezed by some 12 percent
  // at most. History indices count from 0, unlike the parameter slots.
  for (int k = 0; k < 40 && his[lee_tarver::his_f] < 0.05; ++k) {
    step_clock.time = k * 1e-7;
    double k2 = 0.0;
    mat_lee_tarver(squeeze, sig, his.data(), prm.data(), k2, 1, 1, 0);
  }
  const uint64_t n = 1000000;
  std::vector<double> history, stress;
  // These host copies stay unchanged and are the source for the restore before every timed call.
  for (uint64_t i = 0; i < n; ++i) {
    history.insert(history.end(), his.begin(), his.end());
    stress.insert(stress.end(), sig, sig + 6);
  }
  int32_t* ip_fail = device_copy(std::vector<int32_t>(n, 0));
  int32_t* elem_fail = device_copy(std::vector<int32_t>(n, 0));
  double* d_stress = device_copy(stress);
  double* d_history = device_copy(history);
  // Zero increments: the timed call holds the strain and works on the burning state alone.
  double* increments = device_copy(std::vector<double>(6 * n, 0.0));
  double* bulk = device_copy(std::vector<double>(n, 0.0));
  double* stiffness = device_copy(std::vector<double>(6 * n, 0.0));
  MaterialGroupArrays a;
  // The parameters are handed over as a host pointer, while the arrays below are device blocks;
  // prm must therefore live until the last call.
  a.mat_parm = prm.data();
  a.ip_fail = ip_fail;
  a.elem_fail = elem_fail;
  a.stress = d_stress;
  a.strain_inc = increments;
  a.history = d_history;
  a.ip_bulk = bulk;
  a.elem_stiffness = stiffness;
  MaterialGroupValues v;
  // With one point per element the element, point and slice counts are all n, so a single call
  // covers the whole group.
  v.ips_per_element = 1;
  v.element_count = n;
  v.family_code = 1;
  v.ip_count = n;
  v.slice_ip_count = n;
  v.time_step = 1e-7;
  v.sim_time = 1e-5;
  for (auto _ : state) {
    // The unit changes stress and history, so without this restore each iteration would start from
    // a further burnt state and cost something different. The copying is kept out of the timing.
    state.PauseTiming();
    cudaMemcpy(d_history, history.data(), history.size() * sizeof(double), cudaMemcpyHostToDevice);
    cudaMemcpy(d_stress, stress.data(), stress.size() * sizeof(double), cudaMemcpyHostToDevice);
    state.ResumeTiming();
    run_material_lee_tarver(a, v, nullptr);
    // A launch may return before its kernel has finished, so the wait belongs inside the timed
    // part.
    cudaDeviceSynchronize();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  for (void* p : {static_cast<void*>(ip_fail), static_cast<void*>(elem_fail), static_cast<void*>(d_stress),
                  static_cast<void*>(d_history), static_cast<void*>(increments), static_cast<void*>(bulk),
                  static_cast<void*>(stiffness)})
    cudaFree(p);
}
// The argument is the number of kernel threads. Wall time is used because the processor time of
// the calling thread would miss work done on other threads.
BENCHMARK(BM_ExplosiveUnitMillionPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
