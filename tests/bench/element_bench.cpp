// Cost of one element cycle (kinematics, strains and rotations, the stress
// update, internal forces with the nodal gather) per family, reported per
// integration point, on one thread and on all threads, with two laws: the
// stand-in elastic law of the element tests, and the metal law (material
// type 3, through the material area's stress update, with a hardening curve
// 200 + 1000 ep) under a cyclic stretch that keeps its points yielding.
//
//   make bench        (never part of make test)
//
// Each family runs on a block of about 200,000 integration points: the
// linear hexahedra as a structured grid sharing nodes, the other families as
// separate reference elements (each with its own nodes), slightly distorted
// so that every kernel does its full work. Every cycle first moves the nodes
// by a small stretch in x (its sign turns every 40 cycles), as the nodal
// update of a step would, so that every cycle has strain increments.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "database/history_tables.h"
#include "database/work_arrays.h"
#include "elements/element_mesh.h"
#include "elements/force_gather.h"
#include "materials/mat_metal.h"
#include "materials/material_common.h"
#include "materials/material_setup.h"
#include "materials/material_state.h"
#include "materials/material_tables_install.h"
#include "materials/stress_update.h"
#include "numerics/curves/curve_table.h"
#include "state/curve_state.h"
#include "run/layer_services.h"

namespace {

using namespace element_test;

constexpr int64_t target_points = 200000;

constexpr int law_elastic_stand_in = 1;
constexpr int law_metal = 3;

// The family and law whose block the database holds (0 none): Google
// Benchmark calls a case several times while it sizes the iteration count,
// and the model is built once per family and law.
int built_family = 0, built_law = 0;

// Material type 3 for the block's one part: steel constants, hardening
// curve 200 + 1000 ep (record 1, ID 5), no rate, damage or equation of
// state; the history, field and stiffness segments of the family; and the
// material set-up of every point.
void set_up_metal_law(int family) {
  fill_history_tables();
  n_curves = n_curve_records = 1;
  n_functions = n_integral_curves = 0;
  max_curve_id = 5;
  curve_phase = 0;
  put_r("ip_lc_val", {0.0, 200.0, 1.0, 1200.0});
  std::vector<int32_t> record(lc_record_width, 0);
  record[lc_user_id - 1] = 5;
  record[lc_first_pair - 1] = 1;
  record[lc_last_pair - 1] = 2;
  record[lc_kind - 1] = kind_tabulated;
  put_i("ip_lc_idat", record);
  put_r("ip_lc_rdat", std::vector<double>(lc_record_width, 0.0));
  put_i("ip_lc_u2i", {0, 0, 0, 0, 1});

  std::vector<double> prm(material_parameter_count, 0.0);
  const double e = 200e3, nu = 0.3;
  set_slot(prm.data(), slot_density, 7.85e-9);
  set_slot(prm.data(), slot_youngs_modulus, e);
  set_slot(prm.data(), slot_poissons_ratio, nu);
  set_slot(prm.data(), metal::curve, 1.0);  // hardening curve record
  set_slot(prm.data(), metal::eps0, 1.0);
  for (int s : {14, 15, 18}) prm[s - 1] = 1e20;
  set_slot(prm.data(), slot_shear_modulus, e / (2.0 * (1.0 + nu)));
  set_slot(prm.data(), slot_bulk_modulus, e / (3.0 * (1.0 - 2.0 * nu)));
  put_r("ip_mat_parm", prm);
  put_i("ip_mat_i2u", {1});
  put_i("ip_part_i2u", {1});
  put_i("ip_part_eosid", {0});
  put_r("ip_part_rdata", std::vector<double>(part_real_count, 0.0));

  const int32_t count = element_count[family];
  const int64_t per = points_per_element[family], points = per * count;
  const int64_t hl = his_length[law_metal];
  const std::string stem = std::string("ip_") + family_names[family] + "_";
  std::vector<int32_t> lochis(static_cast<size_t>(count)), ids(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    lochis[static_cast<size_t>(i)] = static_cast<int32_t>(i * per * hl + 1);
    ids[static_cast<size_t>(i)] = i + 1;
  }
  put_i(stem + "lochis", lochis);
  put_i(stem + "i2u", ids);
  room(stem + "history", "r", std::max<int64_t>(1, points * hl));
  room(stem + "eosdata", "r", 3 * points);
  room(stem + "field", "r", points);
  room(stem + "stiffness", "r", 6 * static_cast<int64_t>(count));
  room(stem + "eint", "s", points);
  room(stem + "restart", "i", count);
  for (int32_t& groups : n_element_groups) groups = 0;
  n_element_groups[family] = 1;
  std::vector<int32_t> rows(20, 0);
  rows[family - 1] = 1;
  rows[10 + family - 1] = count + 1;
  put_i("ip_solid_group", rows);
  material_init_dispatch(family);
}

void build_family_block(int family, int law) {
  if (built_family == family && built_law == law) return;
  built_family = family;
  built_law = law;
  db_reset();
  for (auto& c : element_count) c = 0;
  invalidate_force_gather_lists();
  std::vector<std::array<double, 3>> nodes;
  std::vector<std::vector<int32_t>> elements[10];
  const int64_t count = target_points / points_per_element[family];
  if (family == 2) {
    const int n = static_cast<int>(std::cbrt(static_cast<double>(count)));
    auto id = [&](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) nodes.push_back({1.0 * i, 1.0 * j, 1.0 * k});
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          elements[2].push_back({id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k),
                                 id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                                 id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)});
  } else {
    const auto locals = reference_nodes::solid(family);
    for (int64_t e = 0; e < count; ++e) {
      std::vector<int32_t> list;
      for (const auto& l : locals) {
        auto p = reference_position(family, l);
        nodes.push_back({p[0] + 3.0 * (e % 100), p[1] + 3.0 * (e / 100), p[2]});
        list.push_back(static_cast<int32_t>(nodes.size()));
      }
      elements[family].push_back(list);
    }
  }
  build_model(nodes, elements, law);
  set_up_reference();
  if (law == law_metal) set_up_metal_law(family);
  deform([](const double* x) {
    return std::array<double, 3>{x[0] + 0.01 * std::sin(x[1] + 2 * x[2]),
                                 x[1] + 0.02 * std::cos(x[0] * x[2]),
                                 0.99 * x[2] + 0.015 * std::sin(3 * x[0])};
  });
}

// The nodal motion of one cycle: x += s X, s = +-1e-4, turning every 40
// cycles, so that a yielding law keeps yielding in each half cycle.
void move_nodes(int64_t cycle) {
  const double s = (cycle / 40) % 2 == 0 ? 1e-4 : -1e-4;
  double* x = ra + ip_node_coord;
  const double* x0 = ra + ip_node_ini_coord;
  // In parallel, as the nodal update is: a pass on one thread over the
  // nodes of the separate-element blocks would be counted as element time.
#pragma omp parallel for schedule(static)
  for (int64_t n = 0; n < n_nodes; ++n) x[3 * n] += s * x0[3 * n];
}

void element_cycle(benchmark::State& state) {
  const int family = static_cast<int>(state.range(0));
  const int threads = state.range(1) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(1));
  const int law = static_cast<int>(state.range(2));
  omp_set_num_threads(threads);
  build_family_block(family, law);
  const double points = static_cast<double>(element_count[family]) * points_per_element[family];
  int64_t cycle = 0;
  for (auto _ : state) {
    move_nodes(cycle++);
    element_kinematics_cpu();
    strains_and_rotations();
    if (law == law_metal)
      stress_update_cpu();
    else
      elastic_stress_update(1e-6, 1e-6);
    internal_forces();
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(family_names[family]) + ", " + std::to_string(threads) + " thread(s), " +
                 (law == law_metal ? "metal" : "elastic stand-in"));
  // Seconds per integration-point cycle, shown in ns.
  state.counters["ns_per_point"] =
      benchmark::Counter(points * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                            benchmark::Counter::kInvert);
  state.counters["us_per_element"] = benchmark::Counter(
      element_count[family] * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Family codes in phase order, each on 1, 2 and 4 threads and on all
// processors (0), with the elastic stand-in (1) and the metal law (3).
BENCHMARK(element_cycle)
    ->ArgsProduct({{1, 3, 5, 2, 4, 6, 7, 8, 9}, {1, 2, 4, 0}, {law_elastic_stand_in, law_metal}})
    ->ArgNames({"family", "threads", "law"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  install_layer_services();
  install_material_tables();
  const auto folder = std::filesystem::temp_directory_path() /
                      ("kestova_element_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  output_prefix = folder.string() + "/";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  db_reset();
  std::filesystem::remove_all(folder);
  return 0;
}
