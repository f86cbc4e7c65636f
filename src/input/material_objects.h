// *MAT_LIBRARY and *MAT_OBJECT: a material named in the deck is fetched as
// ready deck text from the material library plug-in or from the material
// object source, and stored in the command's place inside a unit block of
// the source's unit system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/curve_state.h"

struct InputLevel;

// The sources number their curves and functions from generated_id_base
// (numerics/curve_state.h) on; each command moves the offset on by 2000.
inline constexpr int32_t generated_id_step = 2000;

// Load status of the material library plug-in (0 loaded), set by the main
// program's load at start-up; 9 ("DLL not found") until then.
inline int32_t matlib_load_status = 9;

// Material object records appended so far.
inline int32_t material_object_records = 0;

// Materials whose parameters the material report withholds.
inline std::vector<int32_t> hidden_material_ids;

// What one command's lines give.
struct LibraryCard {
  std::string title;               // without trailing blanks
  std::string name;                // the quoted name
  int32_t name_length = 0;         // without trailing blanks
  int32_t integers[5] = {0, 0, 0, 0, 0};
  std::vector<std::string> parameter_lines;
};

// Reads the title, name and parameter lines of the command at the level.
LibraryCard read_library_card(InputLevel& level, int32_t command_code);

// A source's answer.
struct MaterialText {
  int32_t status = 0;          // 0 success
  std::string text;            // deck text, lines separated by line feeds
  int32_t hidden = 0;
  int32_t unit_index = 0;      // library: 1 SI ... 7 MMGMS
  std::string unit_system;     // object source: the system's name
  std::string message;         // text for a status other than 0
};

// The two sources; the library source is the plug-in's once it loaded
// (materials/material_library_plugin.h), the object source is not built.
struct MaterialSources {
  MaterialText (*library)(std::string_view name, int32_t material_id, int32_t id_offset);
  MaterialText (*object)(std::string_view name, int32_t calibration, int32_t revision,
                         int32_t material_id, int32_t id_offset,
                         const std::vector<std::string>& parameter_lines);
};

MaterialText library_not_loaded(std::string_view name, int32_t material_id, int32_t id_offset);
MaterialText no_object_source(std::string_view name, int32_t calibration, int32_t revision,
                              int32_t material_id, int32_t id_offset,
                              const std::vector<std::string>& parameter_lines);

inline MaterialSources material_sources = {library_not_loaded, no_object_source};

// The commands, called by deck pass 1 on the keyword line.
void mat_library_command(InputLevel& level, int32_t& generated_id_offset, int32_t repeat_depth);
void mat_object_command(InputLevel& level, int32_t& generated_id_offset, int32_t repeat_depth);

// The lines of a library text: the library skips lines that are empty;
// the object source keeps them as blank cards. Both keep a last line that
// has no final line feed.
std::vector<std::string> library_text_lines(std::string_view text, bool keep_empty);
