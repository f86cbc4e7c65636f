// Start-up check that no output file of the run is one of its input decks.
#include "run/input_output_clash.h"

#include <cstdio>
#include <filesystem>

#include "input/deck_reader.h"
#include "output/output_file_names.h"
#include "run/run_control.h"

namespace {

// True when the two names lead to the same file: the same absolute path once
// "." and ".." and links are resolved, or, when both exist, the same file
// reached by another name (a hard link).
bool same_file(const std::filesystem::path& input, const std::filesystem::path& output) {
  const std::filesystem::path a = canonical_path(input);
  const std::filesystem::path b = canonical_path(output);
  if (!a.empty() && a == b) return true;
  std::error_code error;
  return std::filesystem::equivalent(input, output, error) && !error;
}

}  // namespace

void refuse_output_over_input(const std::vector<std::string>& inputs) {
  for (const std::string& output : output_file_paths()) {
    for (const std::string& input : inputs) {
      if (!same_file(input, output)) continue;
      std::printf(" Error: the input file %s is also an output file of this run (%s);\n",
                  input.c_str(), output.c_str());
      std::printf(" rename the deck or give another output folder with o=\n");
      exit_program(1);
    }
  }
}
