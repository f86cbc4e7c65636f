/*
 * Decides which time-history files a run has, opens them and writes their headings. A layout
 * table, built once from a .def list, gives each file its unit, header lines and title rows, while
 * history_file_conditions takes a snapshot of the model's counts. open_time_history_files walks
 * the layouts in their fixed order, asks file_present about each, connects the stream and hands
 * the same snapshot to the header writer. The streams live in output_units, except that of the
 * coordinate-system listing, which has its own global. The counts must be final before the
 * snapshot is taken, because nothing here refreshes it.
 */
#include "output/time_history_files.h"

#include <algorithm>
#include <filesystem>

#include "particles/particle_domain_record.h"
#include "state/connector_counts.h"
#include "state/material_type_codes.h"
#include "state/physics_counts.h"
#include "database/element_relations.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "materials/material_state.h"
#include "model/run_controls.h"
#include "model/sets/output_lists.h"
#include "state/setup_counts.h"
#include "numerics/unit_systems.h"
#include "numerics/coordinate_systems.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "output/output_sections.h"
#include "output/output_sensors.h"
#include "state/sensor_counts.h"
#include "state/particle_counts.h"
#include "report/command_codes.h"
#include "report/text_fields.h"
#include "report/unit_labels.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace {

// The command code of *PSOIL, whose presence gives a file (it has no keyword
// of its own in the command table).
constexpr int32_t psoil_command = 107;

// Expands the .def list with macros that append to a vector: HISTORY_FILE starts a layout, and
// HEADER_LINE and TITLE_ROW add to the last one, so they have to follow the HISTORY_FILE they
// belong to. The layouts are then copied into the order of heading.
std::vector<HistoryFileLayout> build_layouts() {
  std::vector<HistoryFileLayout> files;
#define HISTORY_FILE(entry, unit, spacer, name) files.push_back({entry, unit, spacer, name, {}, {}});
#define HEADER_LINE(text, label, condition) files.back().lines.push_back({text, label, condition});
#define TITLE_ROW(text) files.back().titles.push_back(text);
#define END_HISTORY_FILE()
#include "output/time_history_layouts.def"
#undef HISTORY_FILE
#undef HEADER_LINE
#undef TITLE_ROW
#undef END_HISTORY_FILE
  // The order of heading.
  constexpr int32_t order[] = {1,  2,  3,  4,  5,  6,  7,  8,  39, 15, 31, 9,  38, 20, 21, 22, 23, 25, 26,
                               27, 32, 33, 34, 36, 41, 42, 45, 46, 50, 51, 54, 55, 57, 58, 60, 61, 62, 63, 64};
  std::vector<HistoryFileLayout> ordered;
  // The order list and the .def list must agree: the search result is dereferenced directly, so
  // each number needs a layout, and a layout whose number is not listed is dropped.
  for (const int32_t entry : order) {
    const auto found = std::find_if(files.begin(), files.end(),
                                    [entry](const HistoryFileLayout& f) { return f.entry == entry; });
    ordered.push_back(*found);
  }
  return ordered;
}

// Files that open_time_history_files itself creates in a fresh run; the
// others are opened (and given their title blocks) by their features'
// set-ups.
bool opened_here(int32_t entry) {
  constexpr int32_t own[] = {1, 5, 6, 15, 8, 39, 9, 38, 20, 21, 22, 25, 26, 46, 51};
  return std::find(std::begin(own), std::end(own), entry) != std::end(own);
}

// Tells whether a conditional header line keeps its written prefix. A letter has meaning only
// within its file: 'b' is fracture energy in entry 1 but SPH particles in entry 15. An entry or
// letter without a case falls out of the switch and counts as true, which leaves the line as
// written.
bool condition_holds(int32_t entry, char condition, const HistoryFileConditions& c) {
  const int32_t* sub = c.sub_domain_particles;
  switch (entry) {
    case 1:  // energy.out
      switch (condition) {
        case 'a': return c.lee_tarver_material != 0;
        case 'b': return c.fracture_energy != 0;
        case 'c': return c.particle_domains != 0;
        case 'd': return c.particle_domains != 0 && c.powder_burn_material != 0;
        case 'e': return c.sph_particles != 0;
        case 'f': return c.rigid_body_joints != 0;
        case 'g': return c.spr_connectors != 0 || c.spot_welds != 0;
      }
      break;
    case 5:  // node.out
      return c.impulse_output != 0;
    case 15:  // dt.out
      switch (condition) {
        case 'a': return c.solid_elements != 0;
        case 'b': return c.sph_particles != 0;
        case 'c': return c.particle_domains != 0;
        case 'd':
          // High-explosive particles count only while a domain exists. With 0 contacts, 1 domain
          // and 500 such particles the sum is 500 and the condition holds; without the domain it
          // is 0 and fails.
          return c.contacts + (c.particle_domains != 0 ? c.high_explosive_particles : 0) != 0;
        case 'e': return c.springs != 0 || c.rebars != 0 || c.spot_welds != 0;
        case 'f': return c.thermal_loads != 0;
        case 'g': return c.rigid_body_joints != 0;
      }
      break;
    case 31:  // sensor.out
      return condition == 'a' ? c.impulse_output != 0 : c.lee_tarver_material != 0;
    case 51:  // particle_domain.out, particle_contact.out, particle_sensor.out
    case 54:
    case 55:
      if (condition >= 'a' && condition <= 'd') return sub[condition - 'a'] != 0;
      break;
  }
  return true;
}

bool file_present(int32_t entry, const HistoryFileConditions& c) {
  // A domain that is defined but has no active particles gets files 8 and 9, or 38 and 39 when
  // *PSOIL commands are present. Once particles are active none of these four applies, and 51 and
  // 54 take over; discrete-particle sensors likewise use 36 or 55, never both.
  const bool inactive_domain = c.particle_domains != 0 && c.particles_active == 0;
  switch (entry) {
    case 1: case 7: case 15: return true;
    case 2: return c.contacts != 0 || c.rebar_contact != 0;
    case 3: return c.rigid_bodies != 0;
    case 4: return c.prescribed_motions != 0;
    case 5: return c.output_nodes != 0;
    case 6: return c.output_elements != 0;
    case 8: case 9: return inactive_domain && c.psoil_commands == 0;
    case 38: case 39: return inactive_domain && c.psoil_commands != 0;
    case 20: return c.sph_particles != 0;
    case 21: return c.spr_connectors != 0;
    case 22: return c.springs != 0;
    case 23: return c.merges != 0;
    case 25: return c.sph_pressure_sensors != 0;
    case 26: return c.sph_water_level_sensors != 0;
    case 27: return c.rigid_body_joints != 0;
    case 31: return c.fe_sensors != 0;
    case 32: return c.rigid_connectors != 0;
    case 33: return c.temperature_conditions != 0;
    case 34: return c.coordinate_systems != 0;
    case 36: return c.particle_sensors != 0 && c.particles_active == 0;
    case 41: return c.rebar_sensors != 0;
    case 42: return c.rebars != 0;
    case 45: return c.powder_burn_material != 0;
    case 46: return c.sph_flow_sensors != 0;
    case 50: return c.added_masses != 0;
    case 51: case 54: return c.particles_active != 0;
    case 55: return c.particle_sensors != 0 && c.particles_active != 0;
    case 57: return c.force_loads != 0;
    case 58: return c.pressure_loads != 0;
    case 60: return c.glue_surfaces != 0;
    case 61: return c.sph_sensors != 0 && c.particles_active != 0;
    case 62: return c.spot_weld_lists != 0;
    case 63: return c.glue_lines != 0;
    case 64: return c.output_sections != 0;
  }
  // An entry without a case counts as absent, so a layout added to the .def list and to the order
  // also needs its case in this switch before it is opened.
  return false;
}

// A dash line under or over a title row: its cells filled with dashes.
std::string dash_line(std::string_view title_row) {
  // Starting from a copy keeps the '|' borders in line with the title row. The first character is
  // kept as well, so "# t | v" becomes "#---|--".
  std::string line(title_row);
  for (size_t i = 1; i < line.size(); ++i)
    if (line[i] != '|') line[i] = '-';
  return line;
}

bool file_exists(const std::string& path) {
  // The error_code overload makes a path that cannot be examined count as false instead of
  // throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Connects the file's stream: mode "w" creates or empties, "wx" creates a
// file that must not exist, "a" appends.
bool connect(const HistoryFileLayout& layout, const char* mode) {
  const std::string& path = output_file_path(layout.entry);
  if (layout.entry == file_coordinate_system) {
    // This stream is not held in output_units, so an earlier one is closed here before the pointer
    // is replaced; otherwise it would leak.
    if (coordinate_system_file != nullptr) std::fclose(coordinate_system_file);
    coordinate_system_file = std::fopen(path.c_str(), mode);
    return coordinate_system_file != nullptr;
  }
  return open_output_unit(layout.unit, path, mode);
}

void write_header(const HistoryFileLayout& layout, const HistoryFileConditions& conditions) {
  std::FILE* file = history_file_stream(layout);
  if (file == nullptr) return;
  for (const std::string& line : history_header_lines(layout, conditions, model_unit_system))
    write_output_line(file, line);
  for (const std::string& line : history_ruler_block(layout)) write_output_line(file, line);
}

[[noreturn]] void stop_cannot_create(const HistoryFileLayout& layout) {
  std::printf(" Error: cannot create the time-history file %s\n",
              output_file_path(layout.entry).c_str());
  exit_program(1);
}

bool any_material_of_type(int32_t type) {
  for (int32_t m = 1; m <= n_materials; ++m)
    if (material_type_of(m) == type) return true;
  return false;
}

}  // namespace

const std::vector<HistoryFileLayout>& history_file_layouts() {
  // Built at the first call and kept for the rest of the run, so the pointers that
  // history_file_layout returns stay valid.
  static const std::vector<HistoryFileLayout> layouts = build_layouts();
  return layouts;
}

const HistoryFileLayout* history_file_layout(int32_t entry) {
  for (const HistoryFileLayout& layout : history_file_layouts())
    if (layout.entry == entry) return &layout;
  return nullptr;
}

HistoryFileConditions history_file_conditions() {
  HistoryFileConditions c;
  c.contacts = legacy_contact_count + contact_count;
  c.rebar_contact = contact_rebar_option;
  c.prescribed_motions = command_count[command_bc_motion];
  c.output_nodes = output_node_count;
  c.output_elements = output_element_count;
  c.fe_sensors = n_element_sensors;
  c.rebar_sensors = n_rebar_sensors;
  c.output_sections = n_output_sections;
  c.springs = spring_count;
  // The automatic merge of a refined region counts with the deck's.
  c.merges = merge_command_count;
  c.sph_pressure_sensors = command_count[command_sph_sensor_pressure];
  c.sph_water_level_sensors = command_count[command_sph_sensor_water_level];
  c.rigid_body_joints = command_count[command_rigid_body_joint];
  c.temperature_conditions = command_count[command_bc_temperature];
  c.coordinate_systems = command_count[command_coordinate_system];
  c.rebars = rebar_truss_count;
  c.sph_flow_sensors = command_count[command_sph_sensor_flow];
  c.added_masses = add_mass_count;
  c.force_loads = command_count[command_load_force];
  c.pressure_loads = command_count[command_load_pressure];
  c.psoil_commands = command_count[psoil_command];
  c.particle_domains = n_particle_domains;
  c.particles_active = particles_active;
  c.sph_particles = n_sph_particles;
  // Material types are read only when there are materials and ip_mat_type is set; otherwise both
  // flags stay 0, as if no such material existed.
  if (n_materials > 0 && ip_mat_type > 0) {
    c.powder_burn_material = any_material_of_type(material_type_powder_burn) ? 1 : 0;
    c.lee_tarver_material = any_material_of_type(material_type_lee_tarver) ? 1 : 0;
  }
  c.fracture_energy = fracture_energy_tracked;
  for (int32_t f = 1; f <= 9; ++f) c.solid_elements += element_count[f];
  c.impulse_output = n_particle_domains != 0 || n_sph_particles != 0 ? 1 : 0;
  // "rigid.out" has rows of the part bodies, whatever the connectors joined.
  for (int32_t b = 1; b <= n_rigid_bodies; ++b)
    if (ia[ip_rigid_pid + b - 1] > 0) ++c.rigid_bodies;
  c.rigid_connectors = rigid_connector_count;
  c.glue_lines = glue_line_count;
  c.glue_surfaces = glue_surface_count;
  c.spot_weld_lists = spot_weld_count;
  // The same count fills two fields because they steer different things: spot_weld_lists decides
  // whether entry 62 exists, spot_welds whether header conditions of entries 1 and 15 hold.
  c.spot_welds = spot_weld_count;
  c.spr_connectors = spr_connector_count;
  c.particle_sensors = n_particle_sensors;
  c.sph_sensors = n_sph_sensors;
  // The kinds of particles the domain holds mark their columns; its
  // high-explosive particles limit the step as contact does.
  if (particles_active != 0) {
    // kind_count gives a word number that counts from 1, hence the -1. The four counts stay 0 when
    // no particles are active, and a zero count fails its condition 'a' to 'd' in the particle
    // files.
    for (int32_t k = 0; k < 4; ++k)
      c.sub_domain_particles[k] = ia[ip_pdomain_idata + domain_iword::kind_count(k + 1) - 1];
    c.high_explosive_particles = c.sub_domain_particles[1];
  }
  // Thermal loads, prescribed temperatures and heat conduction limit the
  // step by their thermal step.
  c.thermal_loads = thermal_active;
  return c;
}

bool history_file_present(const HistoryFileLayout& layout, const HistoryFileConditions& conditions) {
  return file_present(layout.entry, conditions);
}

std::vector<std::string> history_header_lines(const HistoryFileLayout& layout,
                                              const HistoryFileConditions& conditions,
                                              int32_t unit_system) {
  std::vector<std::string> lines;
  for (const HistoryHeaderLine& line : layout.lines) {
    std::string text(line.text);
    // A failed condition sets the second character to '.', so "#!Springs" becomes "#.Springs"; a
    // text with a condition therefore needs at least two characters. The line is written in either
    // case, so the number and order of header lines do not depend on the model.
    if (line.condition != ' ' && !condition_holds(layout.entry, line.condition, conditions)) {
      // The unburned-energy column of a run without burning particles has
      // a name of its own.
      if (layout.entry == file_energy && line.condition == 'd')
        text = "#. Discrete particle - unburned energy";
      else
        text[1] = '.';
    }
    lines.push_back(curve_header_line(text + "*", line.label, unit_system));
  }
  return lines;
}

std::vector<std::string> history_ruler_block(const HistoryFileLayout& layout) {
  std::vector<std::string> lines;
  if (layout.spacer != nullptr) lines.emplace_back(layout.spacer);
  // A layout without title rows ends after its spacer, if it has one; front and back below need at
  // least one row.
  if (layout.titles.empty()) return lines;
  lines.push_back(dash_line(layout.titles.front()));
  for (const std::string_view row : layout.titles) lines.emplace_back(row);
  lines.push_back(dash_line(layout.titles.back()));
  return lines;
}

std::FILE* history_file_stream(const HistoryFileLayout& layout) {
  if (layout.entry == file_coordinate_system) return coordinate_system_file;
  return output_units[layout.unit].file;
}

void write_curve_header(int32_t unit, std::string_view text, int32_t quantity) {
  // A unit that is out of range or not open is skipped without a message. The range tests come
  // first because they guard the array index.
  if (unit < 0 || unit > max_output_unit || output_units[unit].file == nullptr) return;
  write_output_line(output_units[unit].file, curve_header_line(text, quantity, model_unit_system));
}


void open_time_history_files(int32_t open_mode) {
  open_time_history_files(open_mode, history_file_conditions());
}

void open_time_history_files(int32_t open_mode, const HistoryFileConditions& conditions) {
  for (const HistoryFileLayout& layout : history_file_layouts()) {
    if (!history_file_present(layout, conditions)) continue;
    if (open_mode == 1) {
      // A restart continues every file after its last row; one that is
      // missing starts anew with its header.
      if (file_exists(output_file_path(layout.entry)) && connect(layout, "a")) continue;
      if (!connect(layout, "w")) stop_cannot_create(layout);
    } else if (opened_here(layout.entry)) {
      // The particle-domain file must be new: the delete pass removed any
      // earlier one.
      if (!connect(layout, layout.entry == 51 ? "wx" : "w")) stop_cannot_create(layout);
    } else if (history_file_stream(layout) == nullptr) {
      // A set-up that opens its own file has not run: the file is created
      // here, without a title block.
      if (!connect(layout, "w")) stop_cannot_create(layout);
    }
    // Reached by each newly created file and, in a fresh run, also by one whose stream a set-up
    // had already opened; only a successful append avoids it.
    write_header(layout, conditions);
  }
  // The time-step control writes the rows of "dt.out" on its stream.
  if (const HistoryFileLayout* dt = history_file_layout(file_dt)) dt_history_file = history_file_stream(*dt);
}
