// The sizing file "kestova.mem": four lines of a three-character tag and a
// length right-aligned in ten columns.
#include "database/sizing_file.h"

#include <cstdio>
#include <fstream>
#include <optional>

#include "database/work_arrays.h"
#include "state/run_control.h"

std::string db_file_path(const char* file_name) {
  const std::string& prefix = output_prefix;
  const size_t first = prefix.find_first_not_of(' ');
  std::string path;
  if (first != std::string::npos) {
    const size_t last = prefix.find_last_not_of(' ');
    path = prefix.substr(first, last - first + 1);
  }
  return path + file_name;
}

namespace {

// A length in the ten columns, or ten asterisks when it does not fit.
std::string size_field(int64_t value) {
  char field[32];
  std::snprintf(field, sizeof field, "%10lld", static_cast<long long>(value));
  if (std::string(field).size() > 10) return "**********";
  return field;
}

// The value field (columns 4 to 13) as a decimal integer in which blanks do
// not count; a field of blanks is 0. Anything else is a bad line.
std::optional<int64_t> parse_size_field(const std::string& line) {
  const std::string field = line.size() > 3 ? line.substr(3, 10) : "";
  std::string digits;
  for (char ch : field)
    if (ch != ' ' && ch != '\r') digits += ch;
  if (digits.empty()) return 0;
  size_t pos = 0;
  if (digits[0] == '+' || digits[0] == '-') pos = 1;
  if (pos == digits.size()) return std::nullopt;
  int64_t value = 0;
  for (; pos < digits.size(); ++pos) {
    if (digits[pos] < '0' || digits[pos] > '9') return std::nullopt;
    value = value * 10 + (digits[pos] - '0');
  }
  return digits[0] == '-' ? -value : value;
}

}  // namespace

void db_write_sizes() {
  std::FILE* file = std::fopen(db_file_path("kestova.mem").c_str(), "w");
  if (!file) return;
  const struct {
    const char* tag;
    int64_t size;
  } lines[] = {{"ca ", ca_size}, {"sa ", sa_size}, {"ia ", ia_size}, {"ra ", ra_size}};
  for (const auto& line : lines) std::fprintf(file, "%s%s\n", line.tag, size_field(line.size).c_str());
  std::fclose(file);
}

void db_read_sizes(int64_t& i_size, int64_t& r_size, int64_t& s_size, int64_t& c_size) {
  const std::string path = db_file_path("kestova.mem");
  std::ifstream file(path);
  if (!file.is_open()) return;
  std::string line;
  while (std::getline(file, line)) {
    const std::optional<int64_t> value = parse_size_field(line);
    if (!value) break;
    // A tag is two lower-case letters and a blank; a short line counts as
    // padded with blanks.
    const std::string tag = (line + "   ").substr(0, 3);
    if (tag == "ia ") i_size = *value;
    if (tag == "ra ") r_size = *value;
    if (tag == "sa ") s_size = *value;
    if (tag == "ca ") c_size = *value;
  }
  file.close();
  std::remove(path.c_str());
}
