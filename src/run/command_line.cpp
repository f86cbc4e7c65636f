/*
 * Turns the program arguments into shared run state such as the deck list, the output prefix and
 * the mode flags. Each argument goes down one chain of tests, and the first match stores its value
 * or acts at once, as the user library load and the benchmark deck do. A rejected value ends the
 * run before later arguments are looked at.
 */
#include "run/command_line.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "report/text_fields.h"
#include "input/usage.h"
#include "materials/user_material_library.h"
#include "run/benchmark.h"
#include "run/check_mode.h"
#include "state/run_control.h"

namespace {

[[noreturn]] void stop(const std::string& message) {
  std::printf(" %s\n", message.c_str());
  exit_program(1);
}

// An argument shorter than the option is safe here: substr cuts at its end and the shorter piece
// compares unequal.
bool starts_with(std::string_view argument, std::string_view option) {
  return argument.substr(0, option.size()) == option;
}

}  // namespace

void read_command_line(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::string_view arg = argument;
    if (arg == "--version" || arg == "-v") {
      print_version(version_text(), build_date_text());
      exit_program(0);
    } else if (starts_with(arg, "i=")) {
      // Tested before the append, so the list never grows past max_input_decks.
      if (static_cast<int32_t>(input_files.size()) == max_input_decks)
        stop("Error: too many input files; at most 25 can be given with i=");
      input_files.emplace_back(arg.substr(2));
    } else if (starts_with(arg, "d=")) {
      restart_run = 1;
      dump_file_name = std::string(arg.substr(2));
    } else if (starts_with(arg, "o=")) {
      output_prefix = std::string(arg.substr(2));
    } else if (starts_with(arg, "m=")) {
      const std::string_view text = trim(arg.substr(2));
      int32_t value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      // The end check rejects trailing text: "3.5" parses as 3 but stops at the point. A number
      // too large for int32_t comes back as an error.
      if (text.empty() || error != std::errc() || end != text.data() + text.size())
        stop("Error: the value of m= must be an integer: " + std::string(text));
      set_check_mode_flags(value);
    } else if (starts_with(arg, "l=")) {
      // The quotes become part of the label.
      run_label = "\"" + std::string(trim(arg.substr(2))) + "\"";
    } else if (starts_with(arg, "bm=")) {
      // An invalid request ends the run inside this call, so benchmark_mode stays unset.
      benchmark_deck = run_benchmark(trim(arg.substr(3)));
      benchmark_mode = 1;
    } else if (starts_with(arg, "dll=")) {
      // Loaded as given, never through a shell.
      load_mat_user_dll(std::string(trim(arg.substr(4))));
    } else if (starts_with(arg, "x=1")) {
      x_flag = 1;
    } else if (starts_with(arg, "--list-out")) {
      list_out_requested = 1;
    } else if (starts_with(arg, "--list-attr")) {
      // accepted, no effect
    } else if (starts_with(arg, "--list-bm")) {
      print_benchmark_usage();
    } else if (starts_with(arg, "--compress")) {
      compress_results = 1;
    } else {
      // A mistyped option ("O=out", "input=deck.k") would otherwise be lost
      // without a word and the run go on without it.
      std::printf(" Error: unknown option %s\n", argument.c_str());
      print_usage();
      exit_program(1);
    }
  }
}
