// Storage of curves, functions, tables, maps and paths, sized from the
// command counts before anything evaluates a curve; *TIME and *OUTPUT, whose
// phases follow, convert their curve IDs through the table built here.
#include "database/identifier_maps.h"
#include "database/work_arrays.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/curve_state.h"
#include "numerics/curves/curve_setup.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/field_functions.h"
#include "numerics/curves/paths.h"
#include "numerics/curves/tables_maps.h"
#include "state/mesh_counts.h"
#include "report/command_codes.h"

namespace {

int64_t curves_and_functions() {
  return static_cast<int64_t>(entries_of(command_curve)) + entries_of(command_function);
}

}  // namespace

void create_curve_table() {
  int32_t pairs = 0;
  build_curve_id_map(pairs);
  // Ten words per record, with room for one integral curve per curve.
  const int64_t records = 2LL * n_curves + n_functions;
  create_segment("ip_lc_idat", "i", 10 * records);
  create_segment("ip_lc_rdat", "r", 10 * records);
  // Sparse IDs (material library curves from 1,000,000, say) get no
  // direct map: their records are searched.
  create_segment("ip_lc_u2i", "i", direct_id_map(max_curve_id, int64_t{n_curves} + n_functions) ? max_curve_id : 0);
  create_segment("ip_lc_val", "r", 2LL * pairs);
  create_segment("ip_lc_expression", "c", 160LL * (n_curves + n_functions));
  curves_functions_echo();
  curves_add_integrals();
}

void setup_function_work_segments() {
  const int64_t slots = curves_and_functions() + 1;
  create_segment("ip_function_ival", "i", 100 * slots);
  create_segment("ip_function_type", "i", 100 * slots);
  create_segment("ip_function_length", "i", slots);
  create_segment("ip_function_oper", "i", 1000 * slots);
  create_segment("ip_function_rval", "r", 100 * slots);
}

void setup_map_storage() {
  n_maps = entries_of(command_map);
  if (n_maps == 0) return;
  create_segment("ip_map_idata", "i", 10LL * n_maps);
  int32_t values = 0;
  run_two_pass([&values](int32_t pass) { map2d_setup(pass, values); },
               [&values] { create_segment("ip_map_val", "r", values); });
}

void setup_table_storage() {
  n_tables = entries_of(command_table);
  if (n_tables == 0) return;
  create_segment("ip_table_idata", "i", 100LL * n_tables);
  create_segment("ip_table_rdata", "r", 100LL * n_tables);
  int32_t values = 0;
  run_two_pass([&values](int32_t pass) { print_tables(pass, values); },
               [&values] { create_segment("ip_table_val", "r", values); });
}

void setup_curves_functions_paths() {
  n_fields = 0;
  if (entries_of(command_function) > 0)
    run_two_pass([](int32_t pass) { setup_curves_functions(pass); },
                 [] { create_segment("ip_field_idata", "i", 10LL * n_fields); });
  if (curves_and_functions() > 0) create_curve_table();

  n_paths = entries_of(command_path);
  if (n_paths > 0) {
    create_segment("ip_lc3d_idat", "i", 10LL * n_paths);
    create_segment("ip_lc3d_rdat", "r", 10LL * n_paths);
    int32_t values = 0, max_id = 0;
    path_sizes(values, max_id);
    create_segment("ip_lc3d_u2i", "i", max_id);
    create_segment("ip_lc3d_val", "r", values);
    read_paths();
  }
}
