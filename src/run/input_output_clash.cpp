// Start-up check that no file the run writes is one of its input files.
#include "run/input_output_clash.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "database/command_codes.h"
#include "input/deck_cards.h"
#include "model/setup_support.h"
#include "report/output_file_names.h"
#include "run/command_line.h"
#include "run/output_folder_lock.h"
#include "state/run_control.h"

namespace {

namespace fs = std::filesystem;

// Entries of the output file table whose "0" stands for a number that the
// writer puts in its place.
constexpr int32_t numbered_entries[] = {16, 17, 35, 47, 48, 53, 56, 59, 65};

// Fixed names of writers outside the table.
constexpr std::string_view other_fixed_names[] = {
    "kestova.kes",
    "kestova.bm",
    "kestova.mem",
    "lee_tarver.diag",
    "material_directions.out",
    "blast_export.inc",
    "specimen_test.out",
    "specimen_slope.out",
    "specimen_voce.out",
    ".kestova.command",
    output_folder_lock_name,
    "mem.tmp",
};

// name is prefix, one or more digits, suffix.
bool numbered(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() <= prefix.size() + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  for (size_t k = prefix.size(); k < name.size() - suffix.size(); ++k) {
    if (name[k] < '0' || name[k] > '9') return false;
  }
  return true;
}

// "<anything>_<digits>.out": the curve and function tabulations
// ("curve_000005.out") and the user curve files ("<title>_<ID>.out").
bool numbered_history_name(std::string_view name) {
  constexpr std::string_view suffix = ".out";
  if (!name.ends_with(suffix)) return false;
  const std::string_view stem = name.substr(0, name.size() - suffix.size());
  const size_t underscore = stem.rfind('_');
  return underscore != std::string_view::npos && numbered(name.substr(underscore), "_", suffix);
}

// The scratch files "mem.tmp.<pid>[.<n>]" that start-up removes.
bool is_scratch_name(std::string_view name) {
  constexpr std::string_view prefix = "mem.tmp.";
  return name.size() > prefix.size() && name.starts_with(prefix) &&
         name.find_first_not_of("0123456789.", prefix.size()) == std::string_view::npos;
}

bool is_numbered_output(std::string_view name) {
  return is_scratch_name(name) || numbered(name, "kestova_", ".kes") || numbered(name, "kestova_database", ".bin") ||
         numbered(name, "kestova_database", ".dat") || numbered(name, "fragment_list_", ".info") ||
         numbered(name, "damage_list", ".txt") || numbered_history_name(name);
}

bool is_fixed_output(std::string_view name) {
  for (int32_t entry = 1; entry <= output_file_entries; ++entry) {
    if (std::find(std::begin(numbered_entries), std::end(numbered_entries), entry) !=
        std::end(numbered_entries))
      continue;
    const std::string_view base = output_file_base_name(entry);
    if (!base.empty() && base == name) return true;
  }
  for (const std::string_view other : other_fixed_names) {
    if (other == name) return true;
  }
  return false;
}

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// The file a path leads to (links followed); false when there is none.
bool identity_of(const std::string& path, FileIdentity& identity) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  identity = {status.st_dev, status.st_ino};
  return true;
}

// An input refused as an output of the run: it is kept as it is.
std::string refused_input;

[[noreturn]] void refuse(const std::string& input, const std::string& output) {
  refused_input = input;
  std::printf(" Error: the input file %s is also an output file of this run (%s);\n", input.c_str(),
              output.c_str());
  std::printf(" rename the deck or give another output folder with o=\n");
  exit_program(1);
}

}  // namespace

bool is_run_output_name(std::string_view name, bool restart) {
  if (is_fixed_output(name) || is_numbered_output(name)) return true;
  return restart && (name.find(".out") != std::string_view::npos ||
                     name.find(".info") != std::string_view::npos);
}

void refuse_output_over_input(const std::vector<std::string>& inputs) {
  std::vector<std::pair<FileIdentity, const std::string*>> files;
  for (const std::string& input : inputs) {
    FileIdentity identity;
    if (identity_of(input, identity)) files.emplace_back(identity, &input);
  }
  if (files.empty()) return;
  const auto clash = [&](const std::string& output) {
    FileIdentity identity;
    if (!identity_of(output, identity)) return;
    for (const auto& [file, input] : files) {
      if (file.device == identity.device && file.inode == identity.inode) refuse(*input, output);
    }
  };
  // Every file of the output folder that the run may write, by its name:
  // an input reached there under any name is the same file.
  const std::string& folder = output_file_names.folder;
  std::error_code error;
  for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : fs::path(folder), error), end;
       !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (is_run_output_name(name, restart_run == 1)) clash(folder + name);
  }
  clash("list_out.txt");
}

std::vector<std::string> files_read_by_the_decks() {
  std::vector<std::string> files(input_file_paths.begin() + 1, input_file_paths.end());
  for (int32_t k = 1; k <= entries_of(command_include_binary); ++k) {
    std::string name(entry_text(command_include_binary, k, 1, 80));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) files.push_back(name);
  }
  return files;
}

std::vector<std::string> inputs_known_so_far() {
  std::vector<std::string> files = files_read_by_the_decks();
  files.insert(files.end(), input_files.begin(), input_files.end());
  if (!refused_input.empty()) files.push_back(refused_input);
  return files;
}
