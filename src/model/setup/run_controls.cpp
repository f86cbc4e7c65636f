// Run-control commands: the clock and limits, analysis type, threads, units,
// time and output controls, and their sections of the run report.
#include <algorithm>
#include <cstdio>
#include <string>

#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "input/material_objects.h"
#include "database/history_tables.h"
#include "model/run_controls.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "numerics/unit_systems.h"
#include "numerics/curves/curve_table.h"
#include "report/attention.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/contact_state.h"
#include "state/run_control.h"

namespace {

// Slot of warning_flags raised for a time step scale factor above 1. The report labels below are
// padded to the 30 characters of label_column, so a changed label must keep that width.
constexpr int32_t warning_time_step_scale = 16;
constexpr int32_t label_column = 30;

constexpr int32_t warning_open_ended_output = 25;

// The built-in material library supplied materials to this deck.
bool material_library_in_use() { return matlib_load_status == 0 && material_object_records > 0; }

// A termination curve leaves the end time open (1e20), so output intervals
// taken as fractions of it would never come during the run.
void warn_open_ended_output() {
  // The lengths passed on are taken from the strings themselves, so the wording can change without
  // a separate count to keep in step.
  const std::string note = "Output intervals taken from an open termination time (termination curve): ";
  attention_text(note, "", static_cast<int32_t>(note.size()), 0);
  const std::string advice = "  give *OUTPUT intervals or output functions to get output during the run";
  attention_text(advice, "", static_cast<int32_t>(advice.size()), 0);
  attention_blank_line();
  warning_flags[warning_open_ended_output] = 1;
}

// False for a missing command and also for a repeated one. A caller that tests nothing else
// therefore falls back to its default when the command is given twice.
bool given_once(int32_t code) { return entries_of(code) == 1; }

// Every report of these phases ends the run.
void fatal_error(int32_t code, int32_t entry, int32_t line_offset, int32_t field, int32_t message) {
  input_error(code, entry, line_offset, field, message, 1);
}

// Record index of a curve ID given in a field of *TIME; an unknown one is
// reported at that field.
int32_t time_curve(int32_t id, int32_t field) {
  // Index 0 is the answer for an unknown ID. Callers pass only nonzero IDs, since a zero in the
  // deck means that no curve was given and must not be reported.
  const int32_t index = curve_u2i(id, 0);
  if (index == 0) fatal_error(command_time, 1, 1, field, message_invalid_curve);
  return index;
}

// Creates one record of the given number of integers per entry and fills only its first integer,
// with integer 1 of the entry. With 10 words per record, entry 3 is written at start + 20. Without
// entries no segment is created.
void copy_contact_ids(int32_t code, const char* segment, int32_t words) {
  const int32_t n = entries_of(code);
  if (n == 0) return;
  create_segment(segment, "i", static_cast<int64_t>(words) * n);
  int64_t first = 0, after = 0;
  // The start is looked up by name because the routine serves more than one segment and is handed
  // no cached start.
  db_find_slots(segment, first, after, "i");
  const int64_t start = db_pointer_table[db_kind_i][first].start;
  for (int32_t k = 1; k <= n; ++k) ia[start + static_cast<int64_t>(words) * (k - 1)] = entry_int(code, k, 1);
}

// Carries the values of an implicit analysis from the deck to the stored records and the report.
// Everything starts at zero, so whatever the chosen type does not read is stored as zero.
struct AnalysisParameters {
  int32_t technique = 0, preconditioner = 0, max_iterations = 0, mode_parameter = 0,
          output_interval = 0;
  double tolerance = 0.0, volume_fraction = 0.0, simp_exponent = 0.0, damping = 0.0,
         filter_radius = 0.0;
  double real_parameters[4] = {};  // reals 7 to 10 of the record
};

const char* analysis_type_line(int32_t type) {
  switch (type) {
    case analysis_linear_static: return "  Linear Static at t=0        ";
    case analysis_static_at_end: return "  Static at t=tend            ";
    case analysis_eigenmodes: return "  Dynamic eigenmodes          ";
    case analysis_buckling: return "  Buckling modes              ";
    case analysis_topology: return "  Topology optimization       ";
    case analysis_forming: return "  Forming (explicit)          ";
    case analysis_ballistic: return "  Ballistic (explicit)        ";
    case analysis_blast: return "  Blast (explicit)            ";
    case analysis_crash: return "  Crash (explicit)            ";
    case analysis_accurate: return "  Accurate (explicit)         ";
    // The plain explicit type, analysis_explicit, has no case of its own and gets its text here.
    default: return "  Transient explicit          ";
  }
}

// Reads the parameters of an implicit type from the first entry's reals.
AnalysisParameters read_analysis_parameters() {
  // The meaning of a position depends on the type: real 1 is the solution technique for linear
  // static, the number of modes for eigenmodes and buckling, and the part set for topology.
  // Whole-number parameters also arrive as reals and are rounded.
  const auto r = [](int32_t n) { return entry_real(command_analysis_type, 1, n); };
  const auto rounded = [&r](int32_t n) { return round_half_away(r(n)); };
  AnalysisParameters p;
  switch (analysis_type) {
    case analysis_linear_static:
      p.technique = rounded(1);
      analysis_part_set = rounded(2);
      p.preconditioner = rounded(4);
      p.max_iterations = rounded(5);
      p.tolerance = r(6);
      analysis_option = rounded(7);
      // Input reals 8 to 11 end up one place lower in the stored record, as reals 7 to 10.
      for (int32_t j = 0; j < 4; ++j) p.real_parameters[j] = r(8 + j);
      eigenmode_count = 0;
      // Static at the end time is selected by real 3 of the linear static type. The global type
      // changes here, so the storing and reporting that follow already see the new one.
      if (rounded(3) == 1) analysis_type = analysis_static_at_end;
      break;
    case analysis_eigenmodes:
    case analysis_buckling:
      eigenmode_count = rounded(1);
      analysis_part_set = rounded(2);
      p.max_iterations = rounded(3);
      p.mode_parameter = rounded(4);
      p.tolerance = r(5);
      analysis_option = rounded(7);
      // For buckling a positive real 8 is taken as an increment on 1, so 0.05 becomes 1.05; zero
      // or a negative value passes unchanged, as it does for eigenmodes. The result is stored as
      // real 9 of the record.
      p.real_parameters[2] = analysis_type == analysis_buckling && r(8) > 0.0 ? 1.0 + r(8) : r(8);
      break;
    case analysis_topology:
      analysis_part_set = rounded(1);
      p.volume_fraction = r(2);
      p.max_iterations = rounded(3);
      p.tolerance = r(4);
      analysis_option = rounded(7);
      p.simp_exponent = r(8);
      p.damping = r(9);
      p.filter_radius = r(10);
      p.output_interval = rounded(12);
      break;
    default:
      break;  // other implicit types keep no parameters
  }
  return p;
}

// Has to follow read_analysis_parameters, which fills p and may still change analysis_type, on
// which some of the positions below depend.
void store_analysis_records(const AnalysisParameters& p) {
  create_segment("ip_tri_idata", "i", 100);
  create_segment("ip_tri_rdata", "r", 100);
  // The pointers are set back by one so that an index equals the position in the record: ints[1]
  // is ia[ip_tri_idata]. They are formed after both segments have been created, so that the starts
  // belong to the new segments.
  int32_t* const ints = ia + (ip_tri_idata - 1);  // ints[n]: integer n
  double* const reals = ra + (ip_tri_rdata - 1);
  ints[13] = p.max_iterations;
  ints[14] = p.preconditioner;
  ints[15] = p.technique;
  if (analysis_type == analysis_topology) ints[16] = p.output_interval;
  reals[5] = p.tolerance;
  reals[6] = analysis_type == analysis_eigenmodes || analysis_type == analysis_buckling ? p.mode_parameter : 0.0;
  for (int32_t j = 0; j < 4; ++j) reals[7 + j] = p.real_parameters[j];
  // Input real 12 is copied unrounded for every implicit type. For topology the same input also
  // went, rounded, into integer 16 as the output interval.
  reals[11] = entry_real(command_analysis_type, 1, 12);
  if (analysis_type == analysis_topology) {
    reals[12] = p.volume_fraction;
    reals[13] = p.simp_exponent;
    reals[14] = p.damping;
    reals[15] = p.filter_radius;
  }
}

// Explicit types come here too, with parameters that are all zero. They match no case of the
// switch and get only the heading and the type line.
void write_analysis_section(const AnalysisParameters& p) {
  report_int("[ ANALYSIS TYPE ]", 0, 17, 0);
  report_blank_line();
  report_text(analysis_type_line(analysis_type), "", label_column);
  switch (analysis_type) {
    case analysis_linear_static:
    case analysis_static_at_end:
      report_int("  Solution technique          ", p.technique, label_column, 8);
      report_int("  Preconditioner parameter    ", p.preconditioner, label_column, 8);
      report_int("  Part set                    ", analysis_part_set, label_column, 8);
      break;
    case analysis_eigenmodes:
    case analysis_buckling:
      report_int(analysis_type == analysis_eigenmodes ? "  Number of eigenmodes        " : "  Number of buckling modes    ",
                 eigenmode_count, label_column, 8);
      report_int("  Max number of iterations    ", p.max_iterations, label_column, 8);
      report_real("  Convergence tolerance       ", p.tolerance, label_column);
      report_int("  Part set                    ", analysis_part_set, label_column, 8);
      break;
    case analysis_topology:
      report_int("  Part set                    ", analysis_part_set, label_column, 8);
      report_real("  Initial volume fraction     ", p.volume_fraction, label_column);
      report_int("  Max number of iterations    ", p.max_iterations, label_column, 8);
      report_real("  Convergence tolerance       ", p.tolerance, label_column);
      report_real("  Simp exponent               ", p.simp_exponent, label_column);
      report_real("  Damping                     ", p.damping, label_column);
      report_real("  Filter radius               ", p.filter_radius, label_column);
      report_int("  Output interval             ", p.output_interval, label_column, 8);
      break;
    default:
      break;
  }
  report_blank_line();
}

}  // namespace

// Has to run before setup_analysis_type, which prints the velocity caps that are read here.
void setup_run_control_defaults() {
  for (double& s : particle_model_settings) s = 0.0;
  if (given_once(command_vorteq))
    for (int32_t j = 0; j < 8; ++j) particle_model_settings[j] = entry_real(command_vorteq, 1, j + 1);
  orlu_temba_option = given_once(code_orlu_temba) ? round_half_away(entry_real(code_orlu_temba, 1, 1)) : 0;

  step_count = -1;
  // 1e20 works as no limit: a minimum taken with it leaves any ordinary time step unchanged.
  thermal_time_step_limit = connector_time_step_limit = particle_time_step_limit = 1e20;
  powder_burn_active = 0;
  anisotropic_damage_used = 0;

  velocity_cap_nodes = velocity_cap_particles = 0.0;
  if (given_once(command_velocity_cap)) {
    velocity_cap_nodes = entry_real(command_velocity_cap, 1, 1);
    velocity_cap_particles = entry_real(command_velocity_cap, 1, 2);
  }
  // An early, unchecked copy of the end time. setup_time_controls reads the field again, tests its
  // sign and replaces it when a termination curve is given.
  if (given_once(command_time)) end_time = entry_real(command_time, 1, 1);

  // Cleared first, so the options are zero without the command and also when it is repeated. The
  // two file names are taken from consecutive text fields of 80 characters, starting at 1 and 81.
  for (int32_t& o : kwil_options) o = 0;
  if (given_once(command_kwil)) {
    for (int32_t j = 0; j < 8; ++j) kwil_options[j] = entry_int(command_kwil, 1, j + 1);
    kwil_file_names[0] = std::string(entry_text(command_kwil, 1, 1, 80));
    kwil_file_names[1] = std::string(entry_text(command_kwil, 1, 81, 80));
  }

  add_mass_count = entries_of(command_add_mass);
  // The flag is only raised here, not cleared, so without entries it keeps the value it had. The
  // same holds for beta_switch and debug_flag below, while speed_options falls back to zero.
  if (add_mass_count > 0) add_mass_active = 1;
  if (given_once(command_beta)) beta_switch = entry_int(command_beta, 1, 1);
  if (given_once(command_debug)) debug_flag = entry_int(command_debug, 1, 1);
  for (int32_t j = 0; j < 8; ++j)
    speed_options[j] = given_once(command_speed) ? entry_int(command_speed, 1, j + 1) : 0;
}

// The counts are stored even when they are zero. In that case copy_contact_ids creates no segment,
// so a count has to be tested before its segment is used.
void setup_contact_id_copies() {
  legacy_contact_count = entries_of(command_contact_legacy);
  copy_contact_ids(command_contact_legacy, "ip_cont_idata", legacy_record_width);
  contact_count = entries_of(command_contact);
  copy_contact_ids(command_contact, "ip_csup_idat", contact_record_words);
}

void setup_analysis_type() {
  AnalysisParameters parameters;
  if (entries_of(command_analysis_type) == 0) {
    analysis_type = analysis_explicit;
  } else {
    analysis_type = entry_int(command_analysis_type, 1, 1);
    // A zero integer falls back to real 1 of the entry, rounded to a whole number. If both are
    // zero the type stays 0.
    if (analysis_type == 0) analysis_type = round_half_away(entry_real(command_analysis_type, 1, 1));
    // Codes below this bound are the implicit types. Only they have parameters and stored records,
    // and only for them is a second entry refused; with an explicit type, entry 1 counts and
    // further entries are ignored.
    if (analysis_type < first_explicit_analysis_type) {
      parameters = read_analysis_parameters();
      if (entries_of(command_analysis_type) > 1)
        fatal_error(command_analysis_type, 2, 0, 0, message_multiple_commands);
      store_analysis_records(parameters);
    }
  }
  write_analysis_section(parameters);
  if (entries_of(command_velocity_cap) > 0) {
    report_int("[ VELOCITY CAP ]", 0, 16, 0);
    report_blank_line();
    report_real("  Nodes                       ", velocity_cap_nodes, label_column);
    report_real("  Discrete particles          ", velocity_cap_particles, label_column);
    report_blank_line();
  }
}

void setup_counters_and_threads() {
  spring_count = 0;
  tied_spring_entry_count = 0;
  for (int32_t& flag : symmetry_plane_flags) flag = 0;
  clear_user_material_name_flags();

  const int32_t smp_entries = entries_of(command_smp);
  smp_thread_count = 1;
  if (smp_entries > 0) {
    // The last entry wins, unlike the commands tested with given_once: entries of 4 and then 8
    // give 8 threads. A value below 1 is raised to 1, so the count is at least one.
    smp_thread_count = std::max(1, entry_int(command_smp, smp_entries, 1));
    if (smp_entries > 1) {
      const std::string note = "Multiple SMP commands defined, using the last one.";
      attention_text(note, "", static_cast<int32_t>(note.size()), 0);
      attention_int("  flag: ", smp_thread_count, 8, 10);
      attention_blank_line();
    }
  }

  // When the command is repeated the option stays 0, so the range check at the end does not add a
  // second report to the one for the repetition.
  contact_rebar_option = 0;
  if (given_once(command_contact_rebar)) {
    contact_rebar_option = entry_int(command_contact_rebar, 1, 1);
  } else if (entries_of(command_contact_rebar) > 1) {
    fatal_error(command_contact_rebar, 2, 1, 1, message_one_command);
  }
  if (contact_rebar_option > 1) fatal_error(command_contact_rebar, 1, 1, 1, message_invalid_number);
}

void setup_unit_system() {
  const int32_t n = entries_of(command_unit_system);
  if (n == 0 && material_library_in_use()) {
    // Ends the run, except in a pre-processing run, whose checks go on.
    report_run_time_error(RunTimeMessage::unit_system_for_material_library, 0);
  }
  // Stays 0 without the command and also when it is repeated. init_unit_systems is called for a
  // single entry only, once the chosen number is in place.
  model_unit_system = 0;
  if (n == 1) {
    model_unit_system = entry_int(command_unit_system, 1, 1);
    init_unit_systems();
  } else if (n > 1) {
    fatal_error(command_unit_system, 2, 0, 0, message_unit_system_count);
  }
}

void setup_time_controls() {
  const int32_t n = entries_of(command_time);
  if (n == 1) {
    end_time = entry_real(command_time, 1, 1);
    time_step_scale = entry_real(command_time, 1, 2);
    min_time_step = entry_real(command_time, 1, 3);
    max_time_step = entry_real(command_time, 1, 4);
    max_mass_scaling = entry_real(command_time, 1, 5);
    // The time step curve is an integer of the entry, while the termination and minimum step
    // curves come from fields 1 and 3, where a curve can take the place of the number. All three
    // are still the deck's IDs at this point.
    time_step_curve = entry_int(command_time, 1, 1);
    termination_curve = entry_curve(command_time, 1, 1);
    min_time_step_curve = entry_curve(command_time, 1, 3);
    // The sign counts only when field 3 holds no curve, because a curve there replaces the fixed
    // minimum step.
    if (min_time_step_curve == 0 && min_time_step < 0.0)
      fatal_error(command_time, 1, 1, 3, message_negative_mass_scaling_step);
    // Comes before the sign test of the end time: with a curve the end time is already 1e20, so
    // the number read from field 1 cannot raise that error.
    if (termination_curve != 0) {
      termination_curve = time_curve(termination_curve, 1);
      end_time = 1e20;  // the curve ends the run
    }
    // A negative end time would end the run at once, having done nothing, as
    // a negative output interval would: both are refused.
    if (end_time < 0.0) fatal_error(command_time, 1, 1, 1, message_invalid_value);
    // An unknown curve is reported at field 4, the field of the maximum time step.
    if (time_step_curve != 0) time_step_curve = time_curve(time_step_curve, 4);
    // A zero in the deck means not given. The defaults are filled in before the remaining checks
    // and the report, so the report shows 0.9 rather than 0 for an empty scale factor.
    if (time_step_scale == 0.0) time_step_scale = 0.9;
    if (max_time_step == 0.0) max_time_step = 1e10;
    if (max_mass_scaling == 0.0) max_mass_scaling = 1e20;
    // A factor above 1 only draws a warning and the run goes on, a negative one is an error, and
    // exactly 1.0 passes without a message.
    if (time_step_scale > 1.0) {
      const std::string note = "Suspicious time step scale factor: ";
      attention_real(note, time_step_scale, static_cast<int32_t>(note.size()), 12);
      attention_blank_line();
      warning_flags[warning_time_step_scale] = 1;
    } else if (time_step_scale < 0.0) {
      fatal_error(command_time, 1, 1, 2, message_negative_scale);
    }
    if (max_time_step < 0.0) fatal_error(command_time, 1, 1, 4, message_negative_max_step);
  } else {
    // Without a single valid entry only these three values are set. The end time, the mass scaling
    // limit and the curves keep what they held before the call.
    max_time_step = 1e10;
    min_time_step = 0.0;
    time_step_scale = 0.9;
    if (n > 1) fatal_error(command_time, 2, 0, 0, message_multiple_commands);
  }

  report_int("[ TIME ]", 0, 8, 0);
  report_blank_line();
  report_real("  Termination time            ", end_time, label_column);
  report_real("  Time step scale factor      ", time_step_scale, label_column);
  if (min_time_step_curve != 0)
    report_int("  Minimum time step function  ", min_time_step_curve, label_column, 8);
  else
    report_real("  Minimum allowed time step   ", min_time_step, label_column);
  report_real("  Maximum allowed time step   ", max_time_step, label_column);
  report_real("  Maximum mass scaling factor ", max_mass_scaling, label_column);
  report_blank_line();

  // Converted only after the report, which prints the curve ID as the deck gives it. The other two
  // curves are not printed and could be converted earlier.
  if (min_time_step_curve != 0) min_time_step_curve = time_curve(min_time_step_curve, 3);
}

// Has to follow setup_time_controls: the default intervals are fractions of end_time, and the
// open-end warning depends on termination_curve.
void setup_output_controls() {
  restart_part_mode = restart_part_id = 0;
  result_output_mode[0] = result_output_mode[1] = 0;
  dump_beyond_end = 0;
  result_output_option = 0;
  state_deck_unformatted = 0;
  result_output_curve = history_output_curve = 0;

  // These remember whether an interval was derived from the end time. They start true because the
  // branch without a single *OUTPUT entry derives both.
  bool result_from_end = true, history_from_end = true;
  const int32_t n = entries_of(command_output);
  if (n == 1) {
    result_output_curve = entry_curve(command_output, 1, 1);
    history_output_curve = entry_curve(command_output, 1, 2);
    result_output_interval = entry_real(command_output, 1, 1);
    history_output_interval = entry_real(command_output, 1, 2);
    dump_interval = entry_real(command_output, 1, 3);
    fragment_list_output = round_half_away(entry_real(command_output, 1, 4));
    // A negative interval is refused only if no curve controls that output, since the curve then
    // takes the place of the interval.
    if (result_output_interval < 0.0 && result_output_curve == 0)
      fatal_error(command_output, 1, 1, 1, message_negative_interval);
    if (history_output_interval < 0.0 && history_output_curve == 0)
      fatal_error(command_output, 1, 1, 2, message_negative_interval);
    if (dump_interval < 0.0) fatal_error(command_output, 1, 1, 3, message_negative_interval);
    // Tested before the defaults overwrite the zeros. With an end time of 5.0, an empty result
    // interval becomes 0.05 and an empty history interval 0.005.
    result_from_end = result_output_interval == 0.0;
    history_from_end = history_output_interval == 0.0;
    if (result_from_end) result_output_interval = end_time / 100.0;
    if (history_from_end) history_output_interval = end_time / 1000.0;
    result_output_mode[0] = entry_int(command_output, 1, 1);
    result_output_mode[1] = entry_int(command_output, 1, 2);
    restart_part_mode = entry_int(command_output, 1, 3);
    restart_part_id = entry_int(command_output, 1, 4);
    result_output_option = entry_int(command_output, 1, 7);
    // A nonzero setting made before this phase takes precedence over the command's integer 6.
    if (compress_results == 0) compress_results = entry_int(command_output, 1, 6);
    // The comparison comes before a zero interval is replaced by 1e20; in the other order a deck
    // without a dump interval would be flagged for any ordinary end time. An interval of 2.0 with
    // an end time of 1.0 sets the flag, 0.0 does not.
    if (dump_interval > end_time) dump_beyond_end = 1;
    if (dump_interval == 0.0) dump_interval = 1e20;
  } else {
    dump_interval = 1e20;
    history_output_interval = end_time / 1000.0;
    result_output_interval = end_time / 100.0;
    if (n > 1) fatal_error(command_output, 2, 0, 0, message_multiple_commands);
  }

  for (int32_t& o : state_output_options) o = 0;
  // A single entry of this command overrides the restart part mode and ID just taken from *OUTPUT.
  // Its integers 3 to 8 become the six options; without it, or when it is repeated, they stay
  // zero.
  if (given_once(command_output_state)) {
    restart_part_mode = entry_int(command_output_state, 1, 1);
    restart_part_id = entry_int(command_output_state, 1, 2);
    for (int32_t j = 0; j < 6; ++j) state_output_options[j] = entry_int(command_output_state, 1, j + 3);
  }
  // Placed after the commands have been read because it replaces the modes they gave: with flag 9
  // set and flag 2 clear, the modes are 1 and 2 whatever the deck says.
  if (check_mode_flags[9] == 1 && check_mode_flags[2] == 0) {
    result_output_mode[0] = 1;
    result_output_mode[1] = 2;
  }

  // One affected output is enough for the warning. With the end time at 1e20 the derived result
  // interval is 1e18, which a run would not reach; an output with its own curve or a nonzero
  // interval does not count.
  if (termination_curve != 0 && ((result_from_end && result_output_curve == 0) ||
                                 (history_from_end && history_output_curve == 0)))
    warn_open_ended_output();

  report_int("[ OUTPUT ]", 0, 10, 0);
  report_blank_line();
  if (result_output_curve != 0)
    report_int("  Global output function ID   ", result_output_curve, label_column, 8);
  else
    report_real("  Global output interval      ", result_output_interval, label_column);
  if (history_output_curve != 0)
    report_int("  ASCII output function ID    ", history_output_curve, label_column, 8);
  else
    report_real("  ASCII output interval       ", history_output_interval, label_column);
  report_real("  Dump file output interval   ", dump_interval, label_column);
  report_text("  Fragment list output        ", fragment_list_output == 1 ? "yes" : "no", label_column);
  // The meaning of restart_part_id follows the mode: a part set for modes 0 and 7, a single part
  // for mode 6. Mode 100 prints no ID, and other modes get no line at all.
  if (restart_part_mode == 0 || restart_part_mode == 7)
    report_int("  Part set in restart file    ", restart_part_id, label_column, 8);
  else if (restart_part_mode == 6)
    report_int("  Part ID in restart file     ", restart_part_id, label_column, 8);
  else if (restart_part_mode == 100)
    report_text("  All parts in restart file   ", "", label_column);
  report_blank_line();

  // The IDs are exchanged for curve table indices only now, so that the report shows the numbers
  // used in the deck. Zero is left alone and still means output by interval.
  if (result_output_curve != 0) result_output_curve = curve_u2i(result_output_curve, command_output);
  if (history_output_curve != 0) history_output_curve = curve_u2i(history_output_curve, command_output);
}
