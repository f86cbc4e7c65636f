// Cost of the granular cap (27), fabric (44) and field Johnson-Cook (29)
// device units on the emulated device: one driver call over 10^6
// one-point elements, on one and two kernel threads. Every point starts
// from the state of a host point after ten steps of its strain path
// (copied to every point and restored before each call) and takes the
// next step's increment: the granular soil compressed with shear on its
// cap (the projection working), the fabric pulled along one of its two
// fibre families with the matrix flowing and the viscous stress, the
// field Johnson-Cook metal flowing with rate hardening, heating and its
// critical-work damage.
//
//   make bench        (never part of make test)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "materials/device/fabric_unit.h"
#include "materials/device/granular_cap_unit.h"
#include "materials/device/jc_field_unit.h"
#include "materials/mat_fabric.h"
#include "materials/mat_granular.h"
#include "materials/mat_jc_field.h"
#include "numerics/curves/curve_table.h"
#include "state/material_slots.h"
#include "state/run_control.h"
#include "device_bench_support.h"

namespace {

using device_bench::device_copy;
using device_bench::use_device;

constexpr uint64_t points = 1000000;
constexpr double dt = 1e-6;

// One host point: its stress and history after ten steps of `increment`,
// and the total strain of the eleventh step.
struct PointState {
  std::vector<double> stress = std::vector<double>(6, 0.0), history;
  double strain[6] = {}, increment[6] = {};
};

// A point of `state` repeated over the group, the step's strain and
// increment, stretch U = I + strain and the volume 1e-6 each point.
struct Group {
  Group(const std::vector<double>& prm, const PointState& state) : parameters(prm), start(state) {
    std::vector<double> strains, increments, stretch;
    for (uint64_t i = 0; i < points; ++i) {
      history.insert(history.end(), state.history.begin(), state.history.end());
      stress.insert(stress.end(), state.stress.begin(), state.stress.end());
      strains.insert(strains.end(), state.strain, state.strain + 6);
      increments.insert(increments.end(), state.increment, state.increment + 6);
      for (int c = 0; c < 6; ++c) stretch.push_back((c < 3 ? 1.0 : 0.5) * state.strain[c] + (c < 3 ? 1.0 : 0.0));
    }
    a.mat_parm = parameters.data();
    a.ip_fail = keep(device_copy(std::vector<int32_t>(points, 0)));
    a.elem_fail = keep(device_copy(std::vector<int32_t>(points, 0)));
    a.stress = keep(device_copy(stress));
    a.history = keep(device_copy(history));
    a.strain = keep(device_copy(strains));
    a.strain_inc = keep(device_copy(increments));
    a.stretch = keep(device_copy(stretch));
    a.volume = keep(device_copy(std::vector<double>(points, 1e-6)));
    a.ip_plastic_strain = keep(device_copy(std::vector<float>(points, 0.0f)));
    v.ips_per_element = 1;
    v.element_count = points;
    v.family_code = 1;
    v.ip_count = points;
    v.slice_ip_count = points;
    v.time_step = dt;
    v.sim_time = 11 * dt;
  }
  // The tables of one tabulated curve (record 1).
  void curve(const std::vector<double>& pairs) {
    std::vector<int32_t> head(lc_record_width, 0);
    head[lc_first_pair - 1] = 1;
    head[lc_last_pair - 1] = static_cast<int32_t>(pairs.size() / 2);
    head[lc_kind - 1] = kind_tabulated;
    a.curve_head = keep(device_copy(head));
    a.curve_points = keep(device_copy(pairs));
  }
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group() {
    for (void* p : blocks) cudaFree(p);
  }
  template <typename T>
  T* keep(T* block) {
    blocks.push_back(block);
    return block;
  }
  void restore() {
    cudaMemcpy(a.history, history.data(), history.size() * sizeof(double), cudaMemcpyHostToDevice);
    cudaMemcpy(a.stress, stress.data(), stress.size() * sizeof(double), cudaMemcpyHostToDevice);
  }
  std::vector<double> parameters;
  PointState start;
  std::vector<double> history, stress;
  std::vector<void*> blocks;
  MaterialGroupArrays a;
  MaterialGroupValues v;
};

// Ten host steps of the state's increment through update(strain,
// increment, stress, history), at times dt to 10 dt.
template <typename Update>
void host_path(Update update, PointState& s) {
  step_clock.step = dt;
  for (int k = 1; k <= 10; ++k) {
    step_clock.time = k * dt;
    for (int c = 0; c < 6; ++c) s.strain[c] += s.increment[c];
    update(s.strain, s.increment, s.stress.data(), s.history.data());
  }
  for (int c = 0; c < 6; ++c) s.strain[c] += s.increment[c];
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

void BM_GranularCapUnitMillionPoints(benchmark::State& state) {
  use_device(static_cast<int32_t>(state.range(0)));
  // The cap curve: record 1 of the device's table, its line on the host.
  const std::vector<double> curve = {0.0, 1e7, 1.0, 1e9};
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 1800.0;
  prm[slot_shear_modulus - 1] = 3e9;
  prm[slot_bulk_modulus - 1] = 5e9;
  prm[granular_cap::cap_curve - 1] = 1.0;
  prm[granular_cap::xi - 1] = 0.5;
  prm[granular_cap::eta - 1] = 0.5;
  prm[granular_cap::sig_cap - 1] = 1e20;
  prm[granular_cap::b0 - 1] = 0.01;
  struct Line {
    double value(int32_t, double x) const { return 1e7 + 9.9e8 * x; }
  };
  const granular_cap::PointConstants q = granular_cap::point_constants(prm.data());
  PointState s;
  s.history.assign(granular_cap::history_length, 0.0);
  init_mat_granular_cap(s.history.data());
  const double inc[6] = {-4e-4, -4e-4, -4e-4, 2e-4, 0, 0};
  std::copy(inc, inc + 6, s.increment);
  host_path([&](const double* e, const double* de, double* sig,
                double* his) { granular_cap::point_update(q, e, de, sig, his, Line{}); },
            s);
  Group g(prm, s);
  g.curve(curve);
  time_unit(state, g, run_material_granular_cap);
}
BENCHMARK(BM_GranularCapUnitMillionPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FabricUnitMillionPoints(benchmark::State& state) {
  use_device(static_cast<int32_t>(state.range(0)));
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 1200.0;
  prm[slot_youngs_modulus - 1] = 1e7;
  prm[slot_poissons_ratio - 1] = 0.3;
  prm[slot_shear_modulus - 1] = 1e7 / 2.6;
  prm[slot_bulk_modulus - 1] = 1e7 / 1.2;
  prm[fabric::e_f - 1] = 50e9;
  prm[fabric::eps_l - 1] = 0.01;
  prm[fabric::eps_f0 - 1] = 0.05;
  prm[fabric::eps_f1 - 1] = 0.5;
  prm[fabric::eps_erode - 1] = 1e20;
  prm[fabric::sig_y - 1] = 1e5;
  prm[fabric::angle1 - 1 + 1] = 1.5707963267948966;
  prm[fabric::fraction1 - 1] = 0.3;
  prm[fabric::fraction1 - 1 + 1] = 0.2;
  prm[fabric::c - 1] = 10.0;
  prm[fabric::rate_exponent - 1] = 0.05;
  prm[fabric::eps_0 - 1] = 1e3;
  PointState s;
  s.history.assign(fabric::history_length, 0.0);
  double s1 = 0.0, s2 = 0.0, s3 = 0.0;
  init_mat_fabric(prm.data(), s.history.data(), s1, s2, s3);
  const double inc[6] = {6e-3, -2e-3, -2e-3, 1e-3, 0, 0};
  std::copy(inc, inc + 6, s.increment);
  host_path(
      [&](const double* e, const double* de, double* sig, double* his) {
        const double u[6] = {1 + e[0], 1 + e[1], 1 + e[2], 0.5 * e[3], 0.5 * e[4], 0.5 * e[5]};
        int32_t nfail = 0;
        mat_fabric(e, de, sig, his, 1e-6, prm.data(), u, nfail);
      },
      s);
  Group g(prm, s);
  time_unit(state, g, run_material_fabric);
}
BENCHMARK(BM_FabricUnitMillionPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JcFieldUnitMillionPoints(benchmark::State& state) {
  use_device(static_cast<int32_t>(state.range(0)));
  std::vector<double> prm(100, 0.0);
  PointState s;
  s.history.assign(jc_field::history_length, 0.0);
  double* h = s.history.data();
  h[jc_field::h_rho] = 7800.0;
  h[jc_field::h_g] = 80e9;
  h[jc_field::h_k] = 160e9;
  h[jc_field::h_a] = 300e6;
  h[jc_field::h_b] = 500e6;
  h[jc_field::h_n] = 0.5;
  h[jc_field::h_c] = 0.02;
  h[jc_field::h_m] = 1.0;
  h[jc_field::h_t0] = 300.0;
  h[jc_field::h_tm] = 1300.0;
  h[jc_field::h_eps0] = 1.0;
  h[jc_field::h_cp] = 450.0;
  h[jc_field::h_kq] = 0.9;
  h[jc_field::h_wc0] = 1e9;
  h[jc_field::h_c1] = 0.5;
  h[jc_field::h_c2] = 1.0;
  h[jc_field::h_temperature] = 300.0;
  h[jc_field::h_yield] = h[jc_field::h_a];
  const double inc[6] = {1e-3, -5e-4, -5e-4, 0, 0, 0};
  std::copy(inc, inc + 6, s.increment);
  host_path(
      [&](const double* e, const double* de, double* sig, double* his) {
        int32_t nfail = 0;
        mat_jc_field(e, de, sig, nfail, his, prm.data());
      },
      s);
  Group g(prm, s);
  time_unit(state, g, run_material_jc_field);
}
BENCHMARK(BM_JcFieldUnitMillionPoints)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
