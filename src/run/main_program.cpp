#include "run/main_program.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "database/array_growth.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/sizing_file.h"
#include "database/work_arrays.h"
#include "report/attention.h"
#include "input/deck_cards.h"
#include "input/deck_pass1.h"
#include "input/deck_pass2.h"
#include "input/deck_reader.h"
#include "report/input_errors.h"
#include "report/input_positions.h"
#include "report/text_fields.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "input/usage.h"
#include "materials/device/material_device_units.h"
#include "model/setup/model_setup.h"
#include "state/family_codes.h"
#include "state/particle_counts.h"
#include "state/sph_counts.h"
#include "state/setup_counts.h"
#include "numerics/unit_systems.h"
#include "numerics/expression/parameters.h"
#include "report/output_file_names.h"
#include "output/launcher_summary.h"
#include "output/result_container.h"
#include "output/result_output.h"
#include "report/output_units.h"
#include "output/time_history_files.h"
#include "run/command_file.h"
#include "run/command_line.h"
#include "run/input_output_clash.h"
#include "run/output_folder_lock.h"
#include "state/run_control.h"
#include "run/time_loop.h"
#include "materials/material_library_plugin.h"
#include "materials/script_material.h"
#include "materials/material_tables_install.h"
#include "input/deck_services.h"
#include "state/timers.h"
#include "report/command_codes.h"
#include "restart/database_dump.h"
#include "restart/input_archive.h"
#include "restart/restart_setup.h"
#include "geometry_update/geometry_state.h"
#include "gpu/gpu_services.h"
#include "gpu/gpu_solver.h"
#include "model/setup/gpu_model_upload.h"
#include "gpu/management_library.h"
#include "output/forming_thickness.h"
#include "platform/device_emulation.h"
#include "sph/sph_entries.h"
#include "sph/sph_setup.h"
#include "run/layer_services.h"

namespace {

// Denormal numbers are flushed to zero: explicit dynamics runs long chains of
// tiny wave fronts whose denormal arithmetic would slow every step.
void set_floating_point_environment() {
#if defined(__x86_64__) || defined(__SSE__)
  _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

// Control files of an earlier run that would mislead this one; an error
// file this run has begun is its own. Scratch files of earlier versions go
// too (this one keeps none under a name).
void delete_stale_control_files() {
  std::error_code ignored;
  for (const std::string& path :
       {command_file_path(), output_file_names.eroded_elements, output_file_names.index_file})
    std::filesystem::remove(path, ignored);
  if (error_file == nullptr) std::filesystem::remove(output_file_names.error_file, ignored);
  db_remove_scratch_files();
}

void read_input_decks() {
  std::vector<TopLevelFile> files;
  for (const std::string& name : input_files) files.push_back({name, top_level_folder(name)});
  deck_preprocess(files);
  deck_parse_cards();
  release_stored_cards();
  // The included files are known only now; nothing has been written over
  // them yet: the reports have been held in memory.
  refuse_output_over_input(files_read_by_the_decks());
  commit_report_files(inputs_known_so_far());
}

// A run that ends before its decks are read still leaves its reports,
// except over a file it was reading.
void commit_held_reports_at_exit() {
  if (report_files_held()) commit_report_files(inputs_known_so_far());
}

// The common steps once the model exists, up to the time loop.
void finish_start_up() {
  if (output_enabled == 1) list_command_file_parameters();
  db_release_command_data();
  // A benchmark run with an output folder leaves the lengths its start-up
  // reached for the next fresh run, before the compaction lowers them.
  if (benchmark_mode == 1 && !output_file_names.folder.empty()) db_write_sizes();
  for (const char* kind : {"c", "s", "i", "r"}) db_shrink(kind);
  // The hand-over to the GPU solver comes once every segment is in its
  // final place: the solver keeps their addresses for the run.
  gpu_model_upload();
  attention_summary();
  sph_memory_mb(&gpu_memory_mb);
  gpu_memory_estimate(gpu_memory_mb);
  write_memory_report();
  write_gpu_acceleration_table();
  if (list_out_requested) list_open_output_files();
  write_launcher_info(gpu_memory_mb);
}

// Once the model exists, fresh or from a dump: the start-up's last steps,
// the time loop and the closing of every output. history_open_mode goes to
// open_time_history_files (1 for a restart).
void run_model(int32_t history_open_mode) {
  if (progress_display == 1) clear_progress_line();
  if (output_enabled == 1) open_time_history_files(history_open_mode);
  finish_start_up();
  run_time_loop();
  script_material_destroy();
  flush_request = 1;
  flush_output_units(flush_request);
  // Nothing the run wrote may be left unwritten without a word.
  flush_output_units(0, max_output_unit);
  check_output_units();
  write_date_stamp();
  close_report_files();
  // Ended early by a terminate signal: the files are complete, the run is not.
  if (terminate_signal_received.load() == 2) exit_program(1);
}

// The deck positions the dump carries belong to the deck of the run that
// wrote it: a restart deck records its own from the start, so that its
// errors name its own file and lines. The file names go (their space stays
// as room); the entries of the dumped run keep their places in the position
// lists, cleared to no file, so that the restart deck's entries, numbered
// after them, find their own positions.
void forget_deck_positions() {
  int64_t first = 0, after = 0;
  db_find_slots("ip_file_list", first, after, "c");
  for (int64_t slot = first; slot < after; ++slot) {
    SlotRange& range = db_pointer_table[db_kind_index("c")][slot];
    range.end = range.start - 1;
  }
  db_find_slots("ip_ipos", first, after, "i");
  for (int64_t slot = first; slot < after; ++slot) {
    SlotRange& range = db_pointer_table[db_kind_index("i")][slot];
    const int64_t code = slot - first;
    const int64_t kept = code >= 1 && code <= 1000 ? 2 * int64_t{command_count[code]} : 0;
    range.end = std::min(range.end, range.start + kept - 1);
    for (int64_t i = range.start; i <= range.end; ++i) ia[i] = 0;
  }
}

// A restart continues the result database of the run in its output folder:
// every state file written before the dump must be there (the input archive
// brings back the main file and the first state only), or the states of the
// restart would follow a gap and the database would not read as one run.
void require_earlier_result_states() {
  for (int32_t k = 0; k < result_output_count; ++k) {
    const std::string state = make_state_file_name(output_file_names.result_database, k);
    if (std::filesystem::exists(state)) continue;
    report_run_time_failure("Error: the restart needs the result states written before the dump in its output folder; " +
                            state + " is missing (restart into the folder of the run that wrote the dump)");
  }
}

// A run given "d=": the model comes back whole from the dump; a deck given
// as well may change the run controls, then the loop goes on.
void continue_from_dump() {
  setup_stage = 0;
  if (check_mode_flags[9] == 0) write_log_header(version_text());
  report_dumped_version();
  // The script material of the run that wrote the dump, from its script.
  if (!script_material_path.empty()) script_material_create(script_material_path);
  if (!input_files.empty()) {
    forget_deck_positions();
    pass2_restart_run = 1;
    read_input_decks();
    pass2_restart_run = 0;
  }
  commit_report_files(inputs_known_so_far());
  if (!std::filesystem::exists(output_file_names.result_database))
    report_run_time_error(RunTimeMessage::result_database_missing, 0);
  require_earlier_result_states();
  restart_run_setup();
  run_model(1);
}

// A simulation needs elements to move and an end time to reach; without
// either a run would "end normally" at time 0 having done nothing. Checked
// once the model is set up, so that the set-up's own reports of what is
// wrong come first. A deck check (pre-processing mode) may look at part of a
// model and is left alone.
void refuse_empty_model() {
  if (check_mode_flags[9] != 0) return;
  int64_t elements = 0;
  for (int32_t f = 1; f <= 9; ++f) elements += element_count[f];
  // The particles of a particle domain, and SPH particles, are a model of
  // their own.
  const bool model = elements > 0 || n_domain_particles > 0 || n_sph_particles > 0;
  if (model && command_count[command_time] > 0) return;
  if (progress_display == 1) clear_progress_line();
  if (!deck_cut_off.keyword.empty()) {
    std::string keyword = deck_cut_off.keyword;
    for (char& ch : keyword) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string note = "The deck ends inside the cards of " + keyword + " at line " +
                             std::to_string(deck_cut_off.line) + " of file " +
                             std::string(trim(input_file_name(deck_cut_off.file_index))) +
                             ", without *END: it may have been cut off";
    write_screen_lines({&note, 1}, true);
  }
  // No element keyword has an entry to point at: the report names the end
  // of the first deck, where pass 1 closes the decks.
  const int32_t deck_lines = file_line_counts.size() > 1 ? file_line_counts[1] : 0;
  if (!model) input_error(code_element_solid, 1, 1, deck_lines, message_missing_input, 1);
  input_error(command_time, 0, 0, 0, message_missing_input, 1);
}

void remove_benchmark_deck() {
  std::error_code ignored;
  if (!benchmark_deck.empty()) std::filesystem::remove(benchmark_deck, ignored);
  benchmark_deck.clear();
}

}  // namespace

void write_memory_report() {
  const float cpu = cpu_memory_mb();
  if (cpu < 1.0f)
    std::printf("%17s%6d%3s\n", "Used CPU memory:", static_cast<int>(cpu * 1024.0f), " kB");
  else
    std::printf("%17s%6d%3s\n", "Used CPU memory:", static_cast<int>(cpu), " MB");
  if (gpu_memory_mb >= 1) std::printf("%17s%6d%3s\n", "Used GPU memory:", gpu_memory_mb, " MB");
  std::fflush(stdout);

  report_int("[ MEMORY USAGE ]", 0, 16, 0);
  report_int("", 0, 0, 0);
  char row[32];
  std::snprintf(row, sizeof row, "%6d MB", static_cast<int>(cpu));
  report_text("  CPU: ", row, 7);
  if (gpu_memory_mb >= 1) {
    std::snprintf(row, sizeof row, "%6d MB", gpu_memory_mb);
    report_text("  GPU: ", row, 7);
  }
  std::printf("\n");
  std::fflush(stdout);
  report_blank_line();
}

void write_gpu_acceleration_table() {
  int64_t solids = 0;
  for (int f = 1; f <= 9; ++f) solids += element_count[f];
  if (solids == 0) gpu_run = 0;

  const bool rows[] = {
      gpu_time_integration >= 1 && (element_count[family_hexc] >= 1 || sms_active != 0),
      gpu_element_processing >= 1 && solids >= 1,
      gpu_run == 1,
      contact_on_gpu >= 1 && contact_count >= 1,
      gpu_particle_blast >= 1 && n_particle_domains >= 1,
      command_count[command_sph_fluid] >= 1,
  };
  const char* const labels[] = {
      "  Time integration            ", "  Element processing          ",
      "  Stress update               ", "  Contact                     ",
      "  Particle blast              ", "  SPH                         ",
  };
  report_int("[ GPU ACCELERATION ]", 0, 20, 0);
  report_blank_line();
  for (int row = 0; row < 6; ++row) report_text(labels[row], rows[row] ? "on" : "off", 30);
  report_blank_line();
}

void set_module_start_values(WorkArrayStart arrays) {
  output_enabled = 1;
  start_step_clock();
  gpu_run = 1;
  setup_stage = -1;
  warning_flags.fill(0);
  message_value = -12345;
  init_unit_systems();
  if (arrays == WorkArrayStart::cleared) {
    db_clear_segments();
  } else if (arrays == WorkArrayStart::released) {
    db_reset();
  }
  timers_init();
  output_prefix.clear();
  restart_run = 0;
  input_files.clear();
  benchmark_mode = 0;
  benchmark_deck.clear();
  for (int32_t& flag : check_mode_flags) flag = 0;
}

void install_device_services() {
  gpu_host_services.record_worker_stop = [](int32_t exit_code) {
    int32_t none = 0;
    worker_fatal_exit_code.compare_exchange_strong(none, exit_code);
  };
  gpu_host_services.stop_after_worker_errors = [] { stop_after_worker_errors(); };
  gpu_host_services.write_results_on_gpu_error = [] {
    write_results_on_gpu_error();
    state_output_step();
  };
}

void main_program(const std::vector<std::string>& arguments) {
  // A malformed device setting stops before anything is read or written.
  device_emulation::check_device_setting();
  install_layer_services();
  install_device_services();
  install_material_device_units();
  install_material_tables();
  nvml_load();
  set_floating_point_environment();
  // A file-size limit (ulimit -f) is met like a full disk: the write fails
  // and the writer stops the run naming its file, instead of the signal
  // ending the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  start_console_signal_thread();
  set_module_start_values();

  if (arguments.empty()) {
    print_usage();
    exit_program(0);
  }
  read_command_line(arguments);
  if (benchmark_mode == 1) {
    // The generated deck is the only one; nothing is written. A stop while
    // it is read still removes it.
    std::atexit(remove_benchmark_deck);
    input_files = {benchmark_deck};
    restart_run = 0;
    output_enabled = 0;
  }

  set_output_file_names();
  refuse_output_over_input(input_files);
  if (!output_file_names.folder.empty()) {
    // A missing output folder is made; one that cannot be made is reported
    // when the first report file fails to open in it.
    std::error_code ignored;
    std::filesystem::create_directories(output_file_names.folder, ignored);
  }
  // Before anything in the folder is deleted, restored or opened: one run
  // per output folder. A benchmark without o= writes nothing to guard.
  if (benchmark_mode == 0 || !output_file_names.folder.empty()) lock_output_folder(output_file_names.folder);
  // This run's choice: a dump brings back the switches of the run that
  // wrote it.
  const int32_t reports_wanted = output_enabled;
  if (restart_run == 1) {
    // Before the input archive brings back the files of the dump's run.
    delete_stale_control_files();
    // The dump is read and checked whole, and its archive matched to it,
    // before the archive is unpacked over the output folder: a refused
    // dump, or the archive of another run, leaves the folder as it was.
    read_database_dump(dump_file_name);
    restore_input_archive(output_file_names.folder, dump_file_name, dumped_identity);
  }
  // The decks may include a file named like a report (by mistake): the
  // reports are held in memory until the decks are read and checked, and
  // every include is looked at before it is read.
  deck_services.include_check = [](const std::string& path) { refuse_output_over_input({path}); };
  if (reports_wanted == 1) {
    open_report_files_held(restart_run == 1);
    std::atexit(commit_held_reports_at_exit);
  }
  write_date_stamp();
  load_material_library();
  material_library_status = matlib_load_status;
  deck_services.script_material_create = [](std::string_view path) {
    script_material_create(std::string(path));
  };

  if (restart_run == 1) {
    continue_from_dump();
    return;
  }

  // A run without an input deck has nothing to do: show how to give one.
  if (input_files.empty()) {
    print_usage();
    exit_program(1);
  }
  reset_parameter_table();
  if (check_mode_flags[9] == 0) write_log_header(version_text());
  db_init();
  read_input_decks();
  // Now that no deck is one of them.
  delete_stale_control_files();
  if (benchmark_mode == 1) remove_benchmark_deck();
  setup_stage = 1;
  // The time-history files of an earlier run go, unless this run writes no
  // output (a deck check, a benchmark) and so would leave nothing in their
  // place.
  if (output_enabled == 1) delete_old_output_files();

  int32_t work_cell = 0;
  model_setup(work_cell);
  sph_time_step = 1e20;
  sph_setup(sph_scratch_length());
  refuse_empty_model();
  run_model(0);
}
