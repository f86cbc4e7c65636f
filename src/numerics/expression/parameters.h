// The deck parameter table: names defined by *PARAMETER lines (and a few
// registered by the program, first of all "seed"), each holding up to 50
// elements, read by "%name" in expressions and listed in the run report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t max_parameters = 200;
inline constexpr int32_t max_parameter_elements = 50;
inline constexpr int32_t parameter_name_length = 40;
inline constexpr int32_t parameter_description_length = 80;

struct ParameterTable {
  int32_t count = 0;
  // Name n, one character per position, the positions after the name 0.
  char name[max_parameters + 1][parameter_name_length] = {};
  int32_t referenced[max_parameters + 1] = {};  // 1 once read by name
  int32_t length[max_parameters + 1] = {};      // elements held
  int32_t rows[max_parameters + 1] = {};        // rows of a matrix value
  int32_t quantity[max_parameters + 1] = {};    // quantity code of the line, 0 none
  int32_t unit_system[max_parameters + 1] = {}; // unit system of the line, 0 none
  // Element k of parameter n at 200(k-1) + n (entry 0 unused).
  double value[max_parameters * max_parameter_elements + 1] = {};
};

inline ParameterTable parameter_table;

// Characters of a parameter name.
inline bool is_parameter_name_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Position of element k of parameter n in ParameterTable::value.
inline int32_t parameter_position(int32_t n, int32_t k) { return n + max_parameters * (k - 1); }
// Parameter number of a position (element positions name their parameter).
inline int32_t parameter_of_position(int32_t p) { return (p - 1) % max_parameters + 1; }

// Empties the table and registers "seed" with 1 (the start of a fresh run).
void reset_parameter_table();

// Number of the parameter with this name (exact, case-sensitive), 0 when none.
int32_t find_parameter(std::string_view name);

// Marks parameter n as read by name; safe from several threads.
void mark_parameter_referenced(int32_t n);

// Sets element 1 of the named parameter, appending the name when it is new.
// Leading "%" and blanks of the 40-character field are skipped; the name runs
// to the first blank.
void register_parameter(std::string_view name_text, double value);

// Reads the parameter name after position (usually the "%"), leaves position
// on its last character and returns element 1 in value, marking it read.
// Unknown names stop the run with mode 1 (naming the expression
// text(expression_start..last)) and mode 2; any other mode gives 0.
void parameter_reference_value(std::string_view text, int32_t& position, int32_t expression_start,
                               int32_t last, double& value, int32_t mode);

// Description of parameter n (80 characters of segment ip_parameter_name).
void parameter_name_store(int32_t n, std::string_view line, int32_t first_quote,
                          int32_t last_quote);
std::string parameter_name_fetch(int32_t n);

// Processes *PARAMETER data lines: with mode 0 the one line given; with mode
// 1 the lines that follow, read with next_line until a keyword, directive or
// empty line (which is left unread). transform_index selects the ID offsets
// of a *TRANSFORM entry (0 none); unit_system is stored with each parameter.
struct ParameterLineSource {
  // Returns the next line without consuming it, or false at the end.
  virtual bool peek(std::string& line) = 0;
  virtual void consume() = 0;
  // The quantity code of the line's unit tag (0 for none).
  virtual int32_t quantity_code(std::string_view) { return 0; }
  virtual ~ParameterLineSource() = default;
};
void read_parameter_line(std::string_view line, int32_t quantity_code, int32_t transform_index,
                         int32_t unit_system);
void read_parameter_command(ParameterLineSource& source, int32_t transform_index,
                            int32_t unit_system);

// The "[ COMMAND FILE PARAMETERS ]" section of the run report, and the
// unreferenced parameters in the attention file.
void list_command_file_parameters();

// Number formats of the listing: 13 characters each.
std::string integer_to_text13(int32_t value);
std::string real_to_text13(double value);
