// The time-history files of a run as a restarted run must reproduce them.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace restart_history {

// The bytes of a history file; in "dt.out" each row without its last field,
// the wall-clock seconds of the run (E13.5), which no two runs share.
inline std::string history_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (path.filename() != "dt.out") return bytes;
  std::istringstream lines(bytes);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') line.resize(line.size() > 13 ? line.size() - 13 : 0);
    kept += line + "\n";
  }
  return kept;
}

}  // namespace restart_history
