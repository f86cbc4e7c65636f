// Runs the readers of the binary files the solver reads back, in-process,
// each fed one input as its file: the state-binary reader through the
// *INCLUDE_BINARY entries of a small model (element states, velocities,
// particle files), the unpacker of the input archive, and the restart dump
// reader (which checks the dump's framing, its contents against the model
// and its checksums). Used by the binary fuzzing target and by the replay of its
// seeds and saved reproducers.
//
// The model is read and set up once per process, from a deck of four element
// families and two materials, and comes back to that state before every
// input; so does the run state a dump read replaces. A fatal stop of a
// reader (exit_program) unwinds back here, and the next reader still runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

struct BinaryReadersOutcome {
  std::optional<int32_t> state_stop;    // exit code of a stop in the state-binary reader
  std::optional<int32_t> archive_stop;  // ... in the archive unpacker
  std::optional<int32_t> dump_stop;     // ... in the dump reading
  int32_t restored_files = 0;           // files the unpacker wrote
  bool dump_read = false;               // the dump was read and passed every check
};

BinaryReadersOutcome run_binary_readers(std::string_view file);

// Writes small valid files of each kind into folder, as the solver's own
// writers write them today: an element-state file and a velocity file of
// the harness model, a state file of short records, an input archive and
// the restart dump of the harness model. They are the fuzzer's seeds.
void write_binary_seeds(const std::filesystem::path& folder);
