/*
 * Builds the records of tabulated curves and analytic functions, which share one pair table and
 * one numbering: curves first, functions next, integral curves last. build_curve_id_map comes
 * first, as it sets the counts the other steps loop over. curves_functions_echo then stores the
 * curves' pairs, compiles the functions, and either samples each function into pairs or leaves it
 * for evaluation during the run. curves_add_integrals appends the integrals of the curves. Later,
 * append_function_tabulation adds rows for functions evaluated during the run, and
 * retabulate_time_functions samples time functions again when the end time has grown.
 */
#include "numerics/curves/curve_setup.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/message_codes.h"
#include "database/segment_resize.h"
#include "report/input_errors.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "numerics/unit_systems.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/function_tabulation.h"
#include "numerics/curves/record_text.h"
#include "numerics/curves/tabulation_files.h"
#include "state/expression_state.h"
#include "numerics/expression/function_slots.h"
#include "numerics/expression/parameters.h"
#include "state/run_control.h"

namespace {

inline constexpr int32_t curve_entry_ints = 4;
// One character more than the title, which takes the first 80.
inline constexpr int32_t curve_entry_text = 81;
inline constexpr int32_t title_width = 80;

// ---- command records ----

int32_t curve_int(int32_t e, int32_t f) {
  // Entry e and field f are both 1-based: field 3 of curve 2 is at offset 4 + 2 = 6.
  return ia[ip_ikey[command_curve] + curve_entry_ints * (e - 1) + f - 1];
}
double function_real(int32_t m, int32_t f) {
  return ra[ip_rkey[command_function] + int64_t{function_entry_reals} * (m - 1) + f - 1];
}
std::string_view curve_title_text(int32_t e) {
  return {&ca[ip_ckey[command_curve] + int64_t{curve_entry_text} * (e - 1)], title_width};
}
std::string_view function_text(int32_t m, int32_t first, int32_t width) {
  // first is a 1-based character position. The title fills characters 1 to 80, so the expression
  // is read from title_width + 1.
  return {&ca[ip_ckey[command_function] + int64_t{function_entry_text} * (m - 1) + first - 1],
          static_cast<size_t>(width)};
}
std::string_view record_expression(int32_t record) {
  return {&ca[ip_lc_expression + int64_t{expression_width} * (record - 1)], expression_width};
}

// A quantity code of 28 stands for none.
int32_t quantity_or_none(int32_t code) { return code == quantity_none_alias ? 0 : code; }

// ---- pair table ----

int32_t pairs_stored() { return static_cast<int32_t>(stored_entries("ip_lc_val", 1, "r") / 2); }

// Appends a pair; the table grows when the reserved room is used up.
void append_pair(double x, double y) {
  const double xy[2] = {x, y};
  db_reserve_ra("ip_lc_val", 1, xy, 2);
}

// ---- run report ----

void report_line(const std::string& line) {
  // Lines are dropped when output is off, the report is suppressed or no report file is open.
  if (output_enabled == 0 || report_suppress != 0 || report_files.run_report == nullptr) return;
  std::fputs(line.c_str(), report_files.run_report);
  std::fputc('\n', report_files.run_report);
}

void report_section_title(std::string_view title) {
  report_int(title, 0, static_cast<int32_t>(title.size()), 0);
}

// "#!" and the trimmed title, or the default text for a curve without one.
std::string ordinate_header(std::string_view title, std::string_view default_text) {
  const std::string_view text = trim(title);
  return text.empty() ? std::string(default_text) : "#!" + std::string(text);
}

// ---- steps of the set-up ----

void build_records() {
  // With a direct map, place id - 1 of ip_lc_u2i holds the record number. For a repeated ID the
  // later record overwrites the earlier one here; check_repeated_ids reports the repeat
  // afterwards.
  const bool direct = curve_id_map_direct();
  for (int32_t m = 1; m <= n_curves; ++m) {
    const int32_t id = curve_int(m, 1);
    if (id < 1) input_error(command_curve, m, 0, 0, message_invalid_curve, 1);
    lc_int(m, lc_user_id) = id;
    lc_int(m, lc_kind) = kind_tabulated;
    lc_int(m, lc_abscissa_quantity) = curve_int(m, 2);
    lc_int(m, lc_ordinate_quantity) = curve_int(m, 3);
    if (id >= 1 && direct) ia[ip_lc_u2i + id - 1] = m;
  }
  for (int32_t m = 1; m <= n_functions; ++m) {
    // Function records follow the curve records: with 3 curves, function 2 is record 5.
    const int32_t record = n_curves + m;
    const int32_t id = function_int(m, 1);
    if (id < 1) input_error(command_function, m, 0, 0, message_invalid_function, 1);
    lc_int(record, lc_user_id) = id;
    if (id >= 1 && direct) ia[ip_lc_u2i + id - 1] = record;
    const std::string_view text = function_text(m, title_width + 1, expression_width);
    std::copy(text.begin(), text.end(), &ca[ip_lc_expression + int64_t{expression_width} * (record - 1)]);
  }
}

// Marks the curves and functions named by the output command, for which the set-up and
// append_function_tabulation then write no files of their own. The lookup by ID needs the records
// from build_records.
void mark_output_curves() {
  const int64_t stored = stored_entries("ip_ikey", command_output_user, "i");
  // position is the 1-based place of a set's first integer, so the same number used as an offset
  // reaches the second. In the stream 5, 12, end, 6, 14, end it takes the values 1 and 4, and the
  // IDs read are 12 and 14.
  int64_t position = 1;
  for (int32_t e = 1; e <= command_count[command_output_user] && position + 1 <= stored; ++e) {
    const int32_t id = ia[ip_ikey[command_output_user] + position];  // the second integer
    const int32_t record = id >= 1 ? curve_u2i(id, 0) : 0;
    if (record != 0) lc_int(record, lc_listed_by_output) = 1;
    while (position <= stored && ia[ip_ikey[command_output_user] + position - 1] != set_end_marker)
      ++position;
    ++position;
  }
}

void check_repeated_ids() {
  // The records ordered by ID (no table over the ID range): the repeat
  // reported is the first record, in record order, whose ID came before.
  std::vector<std::pair<int32_t, int32_t>> order;
  for (int32_t record = 1; record <= n_curves + n_functions; ++record) {
    const int32_t id = lc_int(record, lc_user_id);
    // IDs below 1 are left out, as build_records has already reported them.
    if (id >= 1) order.emplace_back(id, record);
  }
  std::sort(order.begin(), order.end());
  int32_t repeat = 0;
  // For records with the IDs 7, 3, 7, 3 the sorted pairs are (3,2), (3,4), (7,1), (7,3). The
  // repeats are records 4 and 3, and the smaller, 3, is the one reported.
  for (size_t j = 1; j < order.size(); ++j) {
    if (order[j].first == order[j - 1].first && (repeat == 0 || order[j].second < repeat)) repeat = order[j].second;
  }
  if (repeat == 0) return;
  if (repeat <= n_curves) {
    input_error(command_curve, repeat, 0, 0, message_duplicate_curve, 1);
  } else {
    input_error(command_function, repeat - n_curves, 0, 0, message_duplicate_curve, 1);
  }
}

void read_curve_data() {
  // Each curve in the stream is an x scale, a y scale, its pairs and an end marker. The reals 2,
  // 0, 0, 5, 1, 7, end give the pairs (0, 5) and (2, 7), because a scale of 0 counts as 1.
  const int64_t stored = stored_reals(command_curve);
  auto stream = [](int64_t position) { return ra[ip_rkey[command_curve] + position - 1]; };
  int64_t position = 1;
  for (int32_t m = 1; m <= n_curves; ++m) {
    double sx = stream(position), sy = stream(position + 1);
    position += 2;
    if (sx == 0.0) sx = 1.0;
    if (sy == 0.0) sy = 1.0;
    const int32_t first = pairs_stored() + 1;
    lc_int(m, lc_first_pair) = first;
    while (position <= stored && stream(position) != real_end_marker) {
      const double x = stream(position) * sx, y = stream(position + 1) * sy;
      position += 2;
      const int32_t count = pairs_stored();
      // The count test keeps a curve's first point from being compared with the last point of the
      // curve before it. Equal abscissas pass, so a curve may hold a vertical step. The test uses
      // scaled values, so a negative x scale reverses the order that is required in the deck.
      if (count >= first && x < pair_x(count)) {
        input_error(command_curve, m, count - first + 3, 1, message_not_a_function, 1);
      }
      append_pair(x, y);
    }
    // Steps over the end marker to the next curve's scale factors.
    ++position;
    const int32_t last = pairs_stored();
    lc_int(m, lc_last_pair) = last;
    if (last <= first) input_error(command_curve, m, last + 1, 0, message_too_few_points, 1);
  }
}

void list_curves() {
  bool titled = false;
  for (int32_t m = 1; m <= n_curves; ++m) {
    const int32_t id = lc_int(m, lc_user_id);
    // Curves with generated IDs are not listed. The section title waits for the first listed
    // curve, so a model with none gets no empty section.
    if (is_generated_id(id)) continue;
    if (!titled) report_section_title("[ CURVES ]");
    titled = true;
    int32_t has_text = 0;
    const int32_t first = lc_int(m, lc_first_pair), last = lc_int(m, lc_last_pair);
    report_int(label_text("CURVE ID"), id, label_width, 10);
    report_text(label_text("TITLE"), title_or_default(curve_title_text(m), has_text), label_width);
    report_text(label_text("Abscissa units"), quantity_name(lc_int(m, lc_abscissa_quantity)),
                label_width);
    report_text(label_text("Oridinate units"), quantity_name(lc_int(m, lc_ordinate_quantity)),
                label_width);
    report_int(label_text("Number of data pairs"), last - first + 1, label_width, 10);
    report_blank_line();
    if (lc_int(m, lc_listed_by_output) == 0) {
      write_tabulation_file(tabulation_file_name("curve_000000", id), "#.x",
                            lc_int(m, lc_abscissa_quantity),
                            ordinate_header(curve_title_text(m), "#!Curve value"),
                            lc_int(m, lc_ordinate_quantity), first, last);
    }
  }
}

// Compiles function m into its record's slot and returns its sampling plan;
// tokens that name deck parameters become constants of the entry's values
// (converted into the model's units unless the function is sampled: its
// points are converted as a whole).
SamplingPlan compile_function(int32_t m, int32_t& level, int32_t& special) {
  const int32_t record = n_curves + m;
  std::string text(function_text(m, title_width + 1, expression_width));
  // Set before compiling so that an error in the expression is reported against this function's
  // entry.
  set_error_context(command_function, m, 2, 0);
  compile_function_slot(record, text, 1, expression_width, level, special, 0, 0, 0);
  const SamplingPlan plan = function_sampling_plan(level, special, function_int(m, 3));
  for (int32_t j = 1; j <= max_tokens; ++j) {
    int32_t& code = ia[ip_function_type + int64_t{max_tokens} * (record - 1) + j - 1];
    // Codes above tok::constant name a parameter, and the excess is its position. Lower codes are
    // left as they are.
    if (code <= tok::constant) continue;
    const int32_t k = parameter_of_position(code - tok::constant);
    // The first two reals of the entry are the ones finish_function stores as lc_value and
    // lc_slope, so the value for token j is real j + 2: token 3 takes real 5.
    double value = function_real(m, j + 2);
    // A sampled function keeps raw values here because tabulate_function converts its finished
    // points; converting here as well would apply the factors twice.
    if (plan.mode == sampling_not_sampled) {
      value = unit_factor(value, parameter_table.quantity[k], parameter_table.unit_system[k]);
    }
    code = tok::constant;
    ra[ip_function_rval + int64_t{max_tokens} * (record - 1) + j - 1] = value;
  }
  return plan;
}

void compile_functions() {
  for (int32_t m = 1; m <= n_functions; ++m) {
    int32_t level = 0, special = 0;
    compile_function(m, level, special);
    lc_int(n_curves + m, lc_kind) = level;
    // Held in this word only until finish_function reads it and sets the word back to 0.
    lc_int(n_curves + m, lc_step_mark) = special;
  }
  // References to other curves and functions raise a function's kind to
  // theirs; ten passes let the kinds settle along chains of references.
  double values[max_tokens] = {};
  for (int32_t pass = 1; pass <= 10; ++pass) {
    for (int32_t m = 1; m <= n_functions; ++m) {
      // These evaluations are made for their effect on the kinds; the results go to a scratch
      // array and are not used. All ten passes run, whether or not the kinds have already settled.
      EvaluationOutput output{values, {}};
      evaluate_function(n_curves + m, output, 0, 1);
    }
  }
}

// Samples function record `record` over the plan and appends its kept points
// in the model's units; the record's pair run becomes them.
void tabulate_function(int32_t m, int32_t record, const SamplingPlan& plan, int32_t special) {
  EvaluationContext& context = evaluation_context();
  // Sampling over time overwrites the time cell, so its value is kept here and put back once the
  // samples are taken.
  const double t_cell = context.cell[cell_t];
  auto f = [&](double x) {
    if (plan.mode == sampling_time) {
      // Sampled over time: evaluated at time x, the run's clock untouched.
      context.cell[cell_t] = x;
      return evaluate_function_value_at(record, x);
    }
    if (special == 1) {
      context.cell[cell_epsp] = x;
    } else if (special == 2) {
      context.cell[cell_rate] = x;
    }
    return evaluate_function_value(record);
  };
  const Samples kept = sample_function(plan, f, m);
  context.cell[cell_t] = t_cell;
  const int32_t argument = quantity_or_none(function_int(m, 3));
  const int32_t value_quantity = quantity_or_none(function_int(m, 4));
  const int32_t system = function_int(m, 5);
  // Taken after sampling and right before the appends, so that the run covers exactly the kept
  // points. When a function is sampled again, the new run goes to the end of the table and the
  // record moves to it; the old pairs stay where they are.
  lc_int(record, lc_first_pair) = pairs_stored() + 1;
  for (const auto& [x, y] : kept) {
    append_pair(unit_factor(x, argument, system), unit_factor(y, value_quantity, system));
  }
  lc_int(record, lc_last_pair) = pairs_stored();
}

void finish_function(int32_t m, bool& titled) {
  const int32_t record = n_curves + m;
  const int32_t id = lc_int(record, lc_user_id);
  const int32_t order = function_int(m, 2);
  const int32_t argument = quantity_or_none(function_int(m, 3));
  const int32_t value_quantity = quantity_or_none(function_int(m, 4));
  const int32_t system = function_int(m, 5);
  lc_int(record, lc_integration_order) = order;
  int32_t has_text = 0;
  const std::string title = title_or_default(function_text(m, 1, title_width), has_text);
  // A unit system alone gives nothing to convert, since the factors also need a quantity for the
  // argument or the value.
  if (system != 0 && argument == 0 && value_quantity == 0) {
    input_error(command_function, m, 1, 5, message_units_need_quantities, 1);
  }
  lc_real(record, lc_value) = unit_factor(function_real(m, 1), value_quantity, system);
  lc_real(record, lc_slope) = unit_factor(function_real(m, 2), value_quantity, system);

  int32_t kind = lc_int(record, lc_kind);
  const int32_t special = lc_int(record, lc_step_mark);
  lc_int(record, lc_step_mark) = 0;
  const bool listed = !is_generated_id(id);
  if (listed) {
    if (!titled) report_section_title("[ ANALYTICALLY DEFINED FUNCTIONS ]");
    titled = true;
    report_int(label_text("FUNCTION ID"), id, label_width, 10);
    report_text(label_text("TITLE"), title, label_width);
    report_text(label_text("Type"), kind == kind_on_demand ? "field" : "scalar", label_width);
  }

  // Planned from the kind as it stands after the passes of compile_functions, so references to
  // other functions are taken into account.
  const SamplingPlan plan = function_sampling_plan(kind, special, argument);
  // An empty sampling range has nothing to tabulate, so the function is at least of the run-time
  // kind. A nonzero integration order then sets that kind whatever came before, and the final max
  // keeps the kind from falling below kind_tabulated.
  if (plan.a == plan.b) kind = std::max(kind, kind_run_time);
  if (order != 0) kind = kind_run_time;
  lc_int(record, lc_kind) = std::max(kind, kind_tabulated);
  lc_int(record, lc_sampling_mode) = plan.mode;

  const std::string expression(trim_right(record_expression(record)));
  const std::string path = tabulation_file_name("function_000000", id);
  const bool writes_file = listed && output_enabled != 0 && lc_int(record, lc_listed_by_output) == 0;
  if (plan.mode != sampling_not_sampled) {
    tabulate_function(m, record, plan, special);
    const int32_t first = lc_int(record, lc_first_pair), last = lc_int(record, lc_last_pair);
    if (writes_file) {
      write_tabulation_file(path, "#.x", argument,
                            ordinate_header(function_text(m, 1, title_width), "#!Function value"),
                            value_quantity, first, last);
      // The points are printed in the report only for special 0; the other sampled functions show
      // their expression instead.
      if (special == 0) {
        report_blank_line();
        report_line("  x           y");
        for (int32_t p = first; p <= last; ++p) {
          char row[48];
          std::snprintf(row, sizeof row, " %12.4E%12.4E", pair_x(p), pair_y(p));
          report_line(row);
        }
      }
    }
    if (listed && special != 0) report_text(label_text("Expression"), expression, label_width);
    if (listed) report_blank_line();
    return;
  }
  // An unsampled function gets an empty run: with 40 pairs stored, first is 41 and last is 40, so
  // a loop from first to last does nothing.
  lc_int(record, lc_first_pair) = pairs_stored() + 1;
  lc_int(record, lc_last_pair) = pairs_stored();
  if (listed) {
    report_text(label_text("Expression"), expression, label_width);
    report_blank_line();
  }
  if (writes_file && lc_int(record, lc_kind) == kind_run_time) {
    // The run 1 to 0 is empty, so the file starts without points; append_function_tabulation adds
    // its rows during the run.
    write_tabulation_file(path, "#.Time", quantity_time,
                          ordinate_header(function_text(m, 1, title_width), "#!Function value"),
                          value_quantity, 1, 0);
  }
}

}  // namespace

void build_curve_id_map(int32_t& pair_count) {
  n_curves = command_count[command_curve];
  n_functions = command_count[command_function];
  max_curve_id = 0;
  for (int32_t m = 1; m <= n_curves; ++m) max_curve_id = std::max(max_curve_id, curve_int(m, 1));
  for (int32_t m = 1; m <= n_functions; ++m) {
    max_curve_id = std::max(max_curve_id, function_int(m, 1));
  }
  // Every real of the curve records but the end markers: the data values
  // and the two scale factors of each curve (room for the curves and their
  // integral curves), and 400 points per function to start with.
  const int64_t stored = stored_reals(command_curve);
  // Counting values rather than pairs leaves room for the integrals. A curve of 3 points has 6
  // data values and 2 scale factors, 8 in all, which covers its 3 pairs and the 3 of its integral.
  int64_t values = 0;
  for (int64_t k = 1; k <= stored; ++k) {
    if (ra[ip_rkey[command_curve] + k - 1] != real_end_marker) ++values;
  }
  pair_count = static_cast<int32_t>(values) + 400 * n_functions;
}

void curves_functions_echo() {
  n_curve_records = n_curves + n_functions;
  reserve_function_slots(n_curve_records + 1);
  build_records();
  mark_output_curves();
  check_repeated_ids();
  read_curve_data();
  list_curves();
  // Every function is compiled before the first is finished, because finish_function needs kinds
  // that already reflect references to later functions.
  compile_functions();
  bool titled = false;
  for (int32_t m = 1; m <= n_functions; ++m) finish_function(m, titled);
}

void curves_add_integrals() {
  for (int32_t c = 1; c <= n_curves; ++c) {
    // Integral records come after the functions: with 3 curves and 2 functions, the integral of
    // curve 2 is record 7. Its words are cleared first, which leaves its user ID at 0.
    const int32_t record = n_curves + n_functions + c;
    const int32_t first = lc_int(c, lc_first_pair), last = lc_int(c, lc_last_pair);
    for (int32_t f = 1; f <= lc_record_width; ++f) lc_int(record, f) = 0;
    lc_int(record, lc_kind) = kind_tabulated;
    lc_int(record, lc_first_pair) = pairs_stored() + 1;
    double integral = 0.0;
    for (int32_t p = first; p <= last; ++p) {
      // Trapezoidal rule, starting from 0 at the curve's first point. The points (0, 2), (1, 4),
      // (3, 4) give 0, then 0.5 * 1 * 6 = 3, then 3 + 0.5 * 2 * 8 = 11. The abscissas are those of
      // the curve.
      if (p > first) integral += 0.5 * (pair_x(p) - pair_x(p - 1)) * (pair_y(p - 1) + pair_y(p));
      append_pair(pair_x(p), integral);
    }
    lc_int(record, lc_last_pair) = pairs_stored();
  }
  n_integral_curves = n_curves;
  n_curve_records = n_curves + n_functions + n_integral_curves;
}

void append_function_tabulation() {
  for (int32_t record = 1; record <= n_curves + n_functions; ++record) {
    const int32_t id = lc_int(record, lc_user_id);
    // Tabulated functions already have their points in the file, and functions with generated IDs
    // or named by the output command get no file from finish_function.
    if (lc_int(record, lc_kind) != kind_run_time || is_generated_id(id) ||
        lc_int(record, lc_listed_by_output) != 0) {
      continue;
    }
    const double value = evaluate_function_value(record);
    append_tabulation_row(tabulation_file_name("function_000000", id), sim_time, value);
  }
}

void retabulate_time_functions(double tabulated_end_time) {
  // The existing tables still reach the end of the run unless the end time has moved past the one
  // they were made for.
  if (!(end_time > tabulated_end_time)) return;
  for (int32_t m = 1; m <= n_functions; ++m) {
    const int32_t record = n_curves + m;
    if (lc_int(record, lc_kind) != kind_tabulated ||
        lc_int(record, lc_sampling_mode) != sampling_time) {
      continue;
    }
    // Sampled again from time 0 to the new end time, not just over the added part. The last
    // argument can be 0 because sampling over time does not look at it.
    tabulate_function(m, record, {sampling_time, 1000, 0.0, end_time}, 0);
  }
}
