// What the fuzzing harnesses share. A harness runs one reader of the solver
// in-process on one input after another: a fatal stop (exit_program) unwinds
// back to it with its code, files live in a private folder of the process,
// and the run report, binary report, attention file and error file are
// written into /dev/null, so that no input creates a file it does not need.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz_support {

// Runs body; returns the exit code when it ended in a fatal stop, nothing
// when it returned.
std::optional<int32_t> run_until_stop(const std::function<void()>& body);

// The process's private folder, made on first use and removed at exit.
const std::filesystem::path& private_folder();

// Replaces the contents of the file (made on first use) with bytes. The file
// stays open for the process, so a write costs no file creation.
void write_input_file(const std::filesystem::path& path, std::string_view bytes);

// The same for a file that gets one input after another, most of them a few
// bytes away from the one before (a mutation of a megabyte dump): the bytes
// the file last got through this function are kept, and only the range that
// differs is written; the file is cut only when it gets shorter. A file of
// another size than the kept bytes (written by someone else) is written
// whole.
void update_input_file(const std::filesystem::path& path, std::string_view bytes);

// The output file names of a run whose output folder is folder, as the
// command line "o=<folder>" gives them; the three report files and the error
// file then point at /dev/null (opened once for the process): the writers
// run as they do in a run, and nothing is kept.
void name_output_files(const std::filesystem::path& folder);

// Standard output to /dev/null unless KESTOVA_FUZZ_SHOW_OUTPUT is set: the
// readers' screen reports would drown the fuzzer's own lines.
void quiet_standard_output();

}  // namespace fuzz_support
