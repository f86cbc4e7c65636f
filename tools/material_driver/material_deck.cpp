#include "material_deck.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "input/deck_pass1.h"
#include "input/deck_pass2.h"
#include "materials/material_state.h"
#include "model/geometry/entity_selection.h"
#include "database/history_tables.h"
#include "model/initial/material_directions.h"
#include "model/setup/model_setup.h"
#include "model/parts/part_tables.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "model/setup/unavailable_features.h"
#include "state/curve_state.h"
#include "numerics/curves/curve_table.h"
#include "numerics/expression/parameters.h"
#include "report/output_file_names.h"
#include "report/input_errors.h"
#include "state/command_line.h"
#include "run/main_program.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace material_driver {

namespace {

// The set-up phase of the material report; the phases before it read the
// unit system, the curves and the equations of state.
constexpr int32_t material_phase = 22;

[[noreturn]] void stop(const std::string& message) {
  std::printf(" Error: %s\n", message.c_str());
  std::fflush(stdout);
  exit_program(1);
}

void cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

bool unit(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 0.0)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= length;
  return true;
}

// The material directions a run gives the points of the material's parts:
// the first *INITIAL_MATERIAL_DIRECTION_VECTOR entry that names one of
// them by part ID, with constant vectors a and b, as the frame the run
// builds (a, (a x b) x a, a x b, each a unit vector), placed at the type's
// direction slots before the set-up. Other selections (sets, elements) and
// the wrap variant, which need the element, stop the driver.
void add_material_directions(const std::string& path, int32_t index, Material& m) {
  fill_history_tables();
  const int32_t position = history_position(his_pos_material_direction, m.type);
  const int32_t code = command_initial_material_direction;
  for (int32_t k = 1; k <= entries_of(code); ++k) {
    if (entry_int(code, k, 2) != entity_part) continue;
    bool ours = false;
    for (int32_t part = 1; part <= n_parts && !ours; ++part)
      ours = ia[ip_part_matid + part - 1] == index && ia[ip_part_i2u + part - 1] == entry_int(code, k, 3);
    if (!ours) continue;
    double a[3], b[3];
    bool constant = entry_int(code, k, 8) != 1;  // not the wrap variant
    for (int32_t d = 0; d < 3; ++d) {
      a[d] = entry_real(code, k, 1 + d);
      b[d] = entry_real(code, k, 4 + d);
      constant = constant && entry_curve(code, k, 1 + d) == 0 && entry_curve(code, k, 4 + d) == 0;
    }
    double c[3];
    cross(a, b, c);
    if (!constant || !unit(a) || !unit(c))
      stop(path + ": the driver takes material directions from constant, non-parallel vectors a and b of "
                  "*INITIAL_MATERIAL_DIRECTION_VECTOR only");
    if (position == 0) return;  // the type keeps no directions
    cross(c, a, b);
    unit(b);
    const double* columns[3] = {a, b, c};
    for (int32_t q = 0; q < 9; ++q) m.initial_history.emplace_back(position + q, columns[q / 3][q % 3]);
    return;
  }
}

}  // namespace

Material read_material_deck(const std::string& path, int32_t id) {
  // The reader's console lines (the files read, messages, a stop) go to
  // standard error: standard output carries the driver's rows alone.
  std::fflush(stdout);
  const int console = dup(1);
  dup2(2, 1);
  set_module_start_values();
  set_progress_display(0);
  output_enabled = 0;  // no report files: the driver writes its rows only
  input_files = {path};
  set_output_file_names();
  reset_parameter_table();
  db_init();
  deck_preprocess({{path, top_level_folder(path)}});
  deck_parse_cards();
  setup_stage = 1;
  stop_on_unavailable_features();
  curve_phase = 1;
  for (int32_t row = 0; row < setup_phase_table_size; ++row) {
    if (setup_phase_table[row].number > material_phase) break;
    setup_phase = setup_phase_table[row].number;
    setup_phase_table[row].run();
  }
  setup_phase = 0;
  // Errors the reader or the report noted without stopping stop here, as
  // the set-up's input-error stop ends a run.
  if (input_error_state != 0) exit_program(2);

  int32_t index = 0;
  for (int32_t k = 1; k <= n_materials && index == 0; ++k)
    if (ia[ip_mat_i2u + k - 1] == id) index = k;
  if (index == 0) stop(path + ": no material with ID " + std::to_string(id));

  Material m;
  m.type = ia[ip_mat_type + index - 1];
  const double* block = ra + ip_mat_parm + static_cast<int64_t>(mat_parm_width) * (index - 1);
  m.prm.assign(block, block + mat_parm_width);
  for (int32_t part = 1; part <= n_parts; ++part) {
    if (ia[ip_part_matid + part - 1] != index) continue;
    const int32_t eos = ia[ip_part_eosid + part - 1];
    if (eos > 0) {
      const double* e = ra + ip_eos_parm + static_cast<int64_t>(eos_parm_width) * (eos - 1);
      m.eos.assign(e, e + eos_parm_width);
      m.eos_type = ia[ip_eos_type + eos - 1];
    }
    break;
  }
  add_material_directions(path, index, m);
  for (int32_t record = 1; record <= n_curve_records; ++record) {
    if (lc_int(record, lc_kind) != kind_tabulated)
      stop(path + ": curve " + std::to_string(lc_int(record, lc_user_id)) +
           " is not a table; the driver takes tabulated curves only");
    std::vector<std::pair<double, double>> pairs;
    for (int32_t p = lc_int(record, lc_first_pair); p <= lc_int(record, lc_last_pair); ++p)
      pairs.emplace_back(pair_x(p), pair_y(p));
    m.curves.push_back(std::move(pairs));
    m.curve_ids.push_back(lc_int(record, lc_user_id));
  }
  std::fflush(stdout);
  dup2(console, 1);
  close(console);
  db_reset();
  n_materials = n_parts = n_eos = 0;
  n_curves = n_functions = n_curve_records = max_curve_id = 0;
  curve_phase = -1;
  return m;
}

}  // namespace material_driver
