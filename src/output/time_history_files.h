// The time-history files ("energy.out", "node.out", ...): their layouts
// (header lines with unit labels, ruler block), the conditions under which
// a run has each of them, and open_time_history_files, which opens and
// heads them at the start of a fresh run or reopens them for appending on a
// restart. Rows are written by the areas that own the quantities, on the
// file's unit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One header line: text up to the name (prefix "#.", "#$" or "#!"), the
// label quantity code, and the letter of its condition (blank: always as
// written; otherwise "#!" becomes "#." when the condition fails).
struct HistoryHeaderLine {
  std::string_view text;
  int32_t label = 0;
  char condition = ' ';
};

struct HistoryFileLayout {
  int32_t entry = 0;              // output file table entry
  int32_t unit = 0;               // unit number of the rows
  const char* spacer = nullptr;   // first line of the ruler block; none when null
  std::string_view name;
  std::vector<HistoryHeaderLine> lines;
  std::vector<std::string_view> titles;  // title rows of the ruler block
};

// All time-history files in the order open_time_history_files visits them.
const std::vector<HistoryFileLayout>& history_file_layouts();
// The layout of a table entry; null when the entry is no time-history file.
const HistoryFileLayout* history_file_layout(int32_t entry);

// What the model offers to the files' conditions; history_file_conditions
// fills it from the model. Features this build does not have stay 0.
struct HistoryFileConditions {
  // counts of the features that own a file
  int32_t contacts = 0;            // legacy and *CONTACT definitions
  int32_t rebar_contact = 0;       // the *CONTACT_REBAR setting
  int32_t rigid_bodies = 0;        // bodies made of rigid parts
  int32_t prescribed_motions = 0;  // *BC_MOTION
  int32_t output_nodes = 0;
  int32_t output_elements = 0;
  int32_t fe_sensors = 0;
  int32_t spr_connectors = 0;
  int32_t springs = 0;
  int32_t merges = 0;
  int32_t sph_pressure_sensors = 0;
  int32_t sph_water_level_sensors = 0;
  int32_t rigid_body_joints = 0;
  int32_t rigid_connectors = 0;
  int32_t temperature_conditions = 0;  // *BC_TEMPERATURE
  int32_t coordinate_systems = 0;
  int32_t rebar_sensors = 0;
  int32_t rebars = 0;
  int32_t sph_flow_sensors = 0;
  int32_t added_masses = 0;
  int32_t force_loads = 0;
  int32_t pressure_loads = 0;
  int32_t glue_surfaces = 0;
  int32_t spot_weld_lists = 0;
  int32_t glue_lines = 0;
  int32_t output_sections = 0;
  int32_t particle_sensors = 0;   // discrete-particle output sensors
  int32_t sph_sensors = 0;        // SPH output sensors
  int32_t psoil_commands = 0;
  int32_t particle_domains = 0;
  int32_t particles_active = 0;
  int32_t sph_particles = 0;
  // further switches of the conditional prefixes
  int32_t powder_burn_material = 0;  // a *MAT_POWDER_BURN material
  int32_t lee_tarver_material = 0;   // a *MAT_LEE_TARVER material
  int32_t fracture_energy = 0;
  int32_t spot_welds = 0;
  int32_t solid_elements = 0;
  int32_t thermal_loads = 0;
  int32_t impulse_output = 0;
  int32_t high_explosive_particles = 0;
  int32_t sub_domain_particles[4] = {};  // air, high explosive, soil, SPH
};

HistoryFileConditions history_file_conditions();

// Whether the run has the file.
bool history_file_present(const HistoryFileLayout& layout, const HistoryFileConditions& conditions);

// The header lines of the file, each through curve_header_line, with the
// prefix its condition selects.
std::vector<std::string> history_header_lines(const HistoryFileLayout& layout,
                                              const HistoryFileConditions& conditions,
                                              int32_t unit_system);
// The ruler block: spacer (when the file has one), the dash line over the
// first title row, the title rows, the dash line under the last.
std::vector<std::string> history_ruler_block(const HistoryFileLayout& layout);

// The stream of a time-history file's unit (the coordinate-system listing
// keeps its own); null when not open.
std::FILE* history_file_stream(const HistoryFileLayout& layout);

// Writes one header line (curve_header_line in the run's unit system) to the
// unit.
void write_curve_header(int32_t unit, std::string_view text, int32_t quantity);


// Opens and heads the time-history files of the run. open_mode 0 (fresh
// run): files this routine owns are created, files of feature set-ups are
// taken as opened (created when they are not), and every file present gets
// its header lines and ruler block; a file that cannot be created stops the
// run, exit code 1. open_mode 1 (restart): every file present is reopened
// for appending and gets nothing; one that is missing is created with its
// header lines and ruler block.
void open_time_history_files(int32_t open_mode);
void open_time_history_files(int32_t open_mode, const HistoryFileConditions& conditions);
