/*
 * Turns a coordinate file name from the deck into a path that may be used, then writes or reads
 * nodal coordinates through it. exchange_coordinate_files is the entry for the time step and picks
 * the branch by mode; coordinate_file_path must accept a name before a file is opened. Both
 * directions work on the shared array ra: writing takes positions from it, reading overwrites
 * velocities in it. Bad names and bad input files all end in stop_kwil, which does not return, so
 * the code after a check can rely on it.
 */
#include "boundary/coordinate_files.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "state/boundary_state.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/deck_cards.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/input_positions.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/command_line.h"
#include "state/run_control.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t mode_read = 1;
constexpr int32_t mode_write = 2;

// Stops the run with an input error of *KWIL at the card of the name.
[[noreturn]] void stop_kwil(const std::string& message, int32_t card) {
  write_screen_lines(std::vector<std::string>{"", "", "Error in command *KWIL", message}, true);
  // Callers pass card 2 for the first file name and card 3 for the second.
  set_error_context(command_kwil, 1, card, 0);
  append_input_error_record(command_kwil, message);
  exit_program(1);
}

bool same_file(const fs::path& a, const fs::path& b) {
  // Made absolute first: a relative path whose folders do not exist would
  // otherwise stay relative and never compare equal.
  std::error_code ec1, ec2, ec3, ec4;
  // weakly_canonical resolves the part of the path that exists and normalises the rest, so an
  // output file not yet created can still be compared.
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec1), ec2);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec3), ec4);
  if (ec1 || ec2 || ec3 || ec4) return false;
  if (ca == cb) return true;
  // The same file under another name (a hard link).
  std::error_code ec5;
  return fs::exists(ca, ec5) && fs::exists(cb, ec5) && fs::equivalent(ca, cb, ec5) && !ec5;
}

// Every deck file the run read, and every file it writes by a fixed name.
std::vector<fs::path> protected_files() {
  std::vector<fs::path> files;
  // Input names are numbered from 1 and the first blank one ends the list. A file listed twice
  // does no harm, as the result is only searched.
  for (int32_t k = 1; k <= max_input_files; ++k) {
    const std::string name(trim(input_file_name(k)));
    if (name.empty()) break;
    files.emplace_back(name);
  }
  for (const std::string& deck : input_files) files.emplace_back(deck);
  for (const std::string& out : output_file_paths()) files.emplace_back(out);
  return files;
}

fs::path deck_folder() {
  std::string first(trim(input_file_name(1)));
  if (first.empty() && !input_files.empty()) first = input_files.front();
  // For a deck given as a bare name this is empty, and a relative coordinate file is then looked
  // up in the working directory.
  return fs::path(first).parent_path();
}

// Parses a field of the exponent form; a three-digit exponent may stand
// without its "E" ("0.100000+100").
bool parse_real(std::string_view field, double& value) {
  std::string text(trim(field));
  if (text.empty()) return false;
  // The last sign is the exponent's only if it follows a digit and no exponent letter is present:
  // "0.100000+100" becomes "0.100000E+100", while the leading sign of "-1.5" is left alone.
  const size_t sign = text.find_last_of("+-");
  if (sign != std::string::npos && sign > 0 && text.find_first_of("eEdD") == std::string::npos &&
      std::isdigit(static_cast<unsigned char>(text[sign - 1]))) {
    text.insert(sign, "E");
  }
  // strtod does not know the Fortran exponent letter D.
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'E';
  }
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The whole field must be consumed, so "1.0x" is refused.
  return end != nullptr && *end == '\0';
}

bool parse_int(std::string_view field, int32_t& value) {
  const std::string text(trim(field));
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Checked before the cast, since long can be wider than 32 bits.
  if (end == nullptr || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int32_t>(v);
  return true;
}

struct CoordinateLine {
  int32_t id = 0;
  double x[3] = {0, 0, 0};
};

// The coordinate lines of one file: exactly n_nodes well-formed lines are
// needed (lines after them are not read).
std::vector<CoordinateLine> read_coordinate_file(const fs::path& path, int32_t card) {
  std::ifstream in(path);
  if (!in) stop_kwil("Can not open coordinate file " + path.string(), card);
  std::vector<CoordinateLine> lines(static_cast<size_t>(n_nodes));
  std::string text;
  for (int32_t k = 1; k <= n_nodes; ++k) {
    if (!std::getline(in, text)) {
      stop_kwil("Coordinate file " + path.string() + " ends at line " + std::to_string(k) +
                    " before all " + std::to_string(n_nodes) + " nodes are read",
                card);
    }
    // Lines ending in CR LF keep the CR after getline; counted as text, it would let a line of 55
    // characters pass the width test below.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    CoordinateLine& line = lines[static_cast<size_t>(k - 1)];
    const std::string_view view(text);
    // 8 columns of ID and 3 times 16 of coordinates make 56. The loop runs only while ok holds,
    // because substr throws when its start lies beyond the end of a short line.
    bool ok = view.size() >= 56 && parse_int(view.substr(0, 8), line.id);
    for (int c = 0; ok && c < 3; ++c) ok = parse_real(view.substr(8 + 16 * c, 16), line.x[c]);
    if (!ok) {
      stop_kwil("Malformed line " + std::to_string(k) + " in coordinate file " + path.string(),
                card);
    }
  }
  return lines;
}

void write_coordinate_file(const fs::path& path) {
  std::FILE* file = std::fopen(path.string().c_str(), "w");
  if (file == nullptr) {
    report_run_time_failure("Error: Can not write coordinate file " + path.string());
  }
  for (int32_t node = 1; node <= n_nodes; ++node) {
    std::string line = pad_left(std::to_string(node_i2u(node)), 8);
    for (int c = 0; c < 3; ++c) {
      line += exponent_field(ra[ip_node_coord + 3 * int64_t{node - 1} + c], 16, 6);
    }
    line += '\n';
    std::fputs(line.c_str(), file);
  }
  std::fclose(file);
}

}  // namespace

std::string coordinate_file_path(int32_t mode, const std::string& name, int32_t card) {
  const std::string given(trim(name));
  if (given.empty()) stop_kwil("Missing coordinate file name", card);
  const fs::path path(given);
  if (mode == mode_read) {
    return (path.is_absolute() ? path : deck_folder() / path).string();
  }
  // Tested before the join below, because joining an absolute path with "/" would drop the output
  // folder.
  if (path.is_absolute()) {
    stop_kwil("Coordinate file " + given + " must be a name within the output folder", card);
  }
  // Whole path components are compared, so "a..b" passes and "sub/../b" does not.
  for (const fs::path& part : path) {
    if (part == "..") {
      stop_kwil("Coordinate file " + given + " must be a name within the output folder", card);
    }
  }
  const fs::path target = fs::path(output_file_names.folder) / path;
  for (const fs::path& other : protected_files()) {
    if (same_file(target, other)) {
      stop_kwil("Coordinate file " + given + " would overwrite the file " + other.string(), card);
    }
  }
  return target.string();
}

void exchange_coordinate_files(int32_t mode, const std::string& first_name,
                               const std::string& second_name) {
  if (mode == mode_write) {
    // The checked path is kept while the name stays the same.
    if (kwil_checked_name != first_name || kwil_checked_path.empty()) {
      // The checks compare the target with every protected file, hence the stored result; a
      // changed name goes through them again.
      kwil_checked_path = coordinate_file_path(mode, first_name, 2);
      kwil_checked_name = first_name;
    }
    // Each call rewrites the file from the start, so it holds the coordinates of the latest call
    // only.
    write_coordinate_file(kwil_checked_path);
    return;
  }
  if (mode != mode_read) return;
  // Returns before any file is opened: the files are read only while the time is still zero.
  if (sim_time != 0.0) {
    for (int64_t k = 0; k < 3 * int64_t{n_nodes}; ++k) ra[ip_node_velo + k] = 0.0;
    return;
  }
  const std::vector<CoordinateLine> target =
      read_coordinate_file(coordinate_file_path(mode, first_name, 2), 2);
  const std::vector<CoordinateLine> start =
      read_coordinate_file(coordinate_file_path(mode, second_name, 3), 3);
  // Lines of the two files are paired by position and the node is taken from the ID in the start
  // file, so both must list the nodes in the same order. With start 1.0, target 1.5 and a step of
  // 0.01 the velocity is 50.
  for (int32_t k = 0; k < n_nodes; ++k) {
    const int32_t node = node_u2i(start[static_cast<size_t>(k)].id, 0);
    // A node index of 0 has no place in the arrays; the line is passed over.
    if (node == 0) continue;
    for (int c = 0; c < 3; ++c) {
      ra[ip_node_velo + 3 * int64_t{node - 1} + c] =
          (target[static_cast<size_t>(k)].x[c] - start[static_cast<size_t>(k)].x[c]) / time_step;
    }
  }
}
