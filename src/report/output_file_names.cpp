#include "report/output_file_names.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "report/input_errors.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

// File names by table entry; empty for the entries without a file.
constexpr std::string_view base_names[output_file_entries + 1] = {
    "",
    "energy.out",
    "contact.out",
    "rigid.out",
    "prescribed.out",
    "node.out",
    "element.out",
    "part.out",
    "pblast_contact.out",
    "pblast.out",
    "force_displacement.out",
    "kestova.info",
    ".kestova.merge",
    "kestova.launcher",
    "kestova.memory",
    "dt.out",
    "kestova_database0.bin",
    "kestova_state0.k",
    "",
    "",
    "sph_contact.out",
    "spr.out",
    "spring.out",
    "merge.out",
    "kestova.att",
    "sph_sensor_pressure.out",
    "sph_sensor_water_level.out",
    "rigid_body_joint.out",
    "list.info",
    "kestova.bnfo",
    "",
    "sensor.out",
    "connector_rigid.out",
    "prescribed_thermal.out",
    "coordinate_system.out",
    "kestova_state0.bin",
    "pblast_sensor.out",
    "kestova.err",
    "psoil.out",
    "psoil_contact.out",
    "contact_part_forces.out",
    "sensor_rebar.out",
    "rebar.out",
    "kestova.idx",
    "eroded_elements.info",
    "slowburn.out",
    "sph_sensor_flow.out",
    "kestova_state_blast0.bin",
    "fragment_list_0000.info",
    "kestova_cfile.k",
    "add_mass.out",
    "particle_domain.out",
    "particle_sub_domain.out",
    "kestova_state_velo0.bin",
    "particle_contact.out",
    "particle_sensor.out",
    "kestova_state_particle0.bin",
    "load_force.out",
    "load_pressure.out",
    "kestova_state_bolt0.k",
    "glue_surface.out",
    "sph_sensor.out",
    "spot_weld.out",
    "glue_line.out",
    "section.out",
    "kestova_state_rebar0.k",
};

const std::string no_path;

}  // namespace

void set_output_file_names() {
  // The "o=" value names a folder: a separator is added when it is missing,
  // to the option's value itself, so that every file of the run (the work
  // arrays' sizing and scratch files too) lands inside the folder. A value
  // that already ends in "/" keeps its one separator.
  output_prefix = std::string(trim(output_prefix));
  if (!output_prefix.empty() && output_prefix.back() != '/') output_prefix += '/';
  OutputFileNames& names = output_file_names;
  names.folder = output_prefix;
  output_folder_length = static_cast<int32_t>(names.folder.size());
  for (int32_t index = 1; index <= output_file_entries; ++index) {
    if (index == file_run_label) continue;  // the run label, set by the command line
    names.entry[index] = base_names[index].empty() ? std::string() : names.folder + std::string(base_names[index]);
  }
  names.error_file = names.entry[file_error];
  // An error file still open belongs to an earlier run of this process (a
  // second model set up in it): this run's records go to its own file.
  close_error_file();
  names.run_report = names.entry[file_run_report];
  names.binary_report = names.entry[file_binary_report];
  names.attention_file = names.entry[file_attention];
  names.card_echo = names.entry[file_card_echo];
  names.index_file = names.entry[file_index];
  names.eroded_elements = names.entry[file_eroded_elements];
  names.result_database = names.folder + "kestova.kes";
}

const std::string& output_file_path(int32_t index) {
  if (index < 1 || index > output_file_entries) return no_path;
  return output_file_names.entry[index];
}

std::string_view output_file_base_name(int32_t index) {
  if (index < 1 || index > output_file_entries) return {};
  return base_names[index];
}

std::vector<int32_t> deleted_output_entries() {
  return {1,  2,  3,  4,  5,  6,  7,  8,  9,  15, 20, 21, 22, 23, 25, 26, 27, 31, 32, 33,
          34, 36, 38, 39, 41, 42, 45, 46, 50, 51, 52, 54, 55, 57, 58, 61, 62, 63, 64};
}

void delete_old_output_files() {
  for (const int32_t index : deleted_output_entries()) {
    const std::string& path = output_file_path(index);
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) {
      std::printf(" Error: cannot delete %s of an earlier run: %s\n", path.c_str(),
                  error.message().c_str());
      exit_program(1);
    }
  }
}

std::string integer_to_text10(int32_t value) {
  const std::string digits = std::to_string(value);
  if (digits.size() > 10) return std::string(10, '*');
  return pad_right(digits, 10);
}

std::vector<std::string> output_file_paths() {
  const OutputFileNames& names = output_file_names;
  std::vector<std::string> paths = {names.error_file,      names.run_report,      names.binary_report,
                                    names.attention_file,  names.card_echo,       names.index_file,
                                    names.eroded_elements, names.result_database, names.folder + "kestova.mem",
                                    "list_out.txt",        names.folder + ".kestova.command"};
  // The time-history files and the launcher summary.
  for (const int32_t index : deleted_output_entries()) paths.push_back(output_file_path(index));
  paths.push_back(names.entry[file_launcher]);
  paths.push_back(names.entry[file_glue_surface]);
  return paths;
}
