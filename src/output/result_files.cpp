/*
 * Builds the main file's path and clears an earlier run's results from the folder. The cleanup
 * gathers the matching paths in a list first and removes them afterwards, so the folder does not
 * change while it is being iterated. Its file system queries and removals take an error code, so a
 * file that cannot be removed is just not counted.
 */
#include "output/result_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

std::string result_main_file_path(const std::string& folder, int32_t benchmark) {
  return folder + (benchmark != 0 ? "kestova.bm" : "kestova.kes");
}

namespace {

// "kestova_" followed by four or more digits and ".kes": the name of a state
// file of the main file "kestova.kes".
bool is_state_file_name(const std::string& name) {
  const std::string prefix = "kestova_";
  const std::string suffix = ".kes";
  // With this minimum length the prefix and suffix cannot overlap and at least four characters
  // remain for the digit check: "kestova_0012.kes" has exactly 8 + 4 + 4 = 16.
  if (name.size() < prefix.size() + 4 + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

}  // namespace

int32_t delete_earlier_result_files(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path directory = folder.empty() ? fs::path(".") : fs::path(folder);
  std::error_code error;
  if (!fs::is_regular_file(directory / "kestova.kes", error)) return 0;

  std::vector<fs::path> doomed{directory / "kestova.kes"};
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_regular_file(error) && is_state_file_name(entry->path().filename().string())) {
      doomed.push_back(entry->path());
    }
  }
  int32_t deleted = 0;
  for (const fs::path& path : doomed) {
    if (fs::remove(path, error)) ++deleted;
  }
  return deleted;
}
