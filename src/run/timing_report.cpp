/*
 * Turns the accumulated phase timers and the model's masses into the text table of run times.
 * print_timing_information sums the nodal mass arrays and passes the sums, with the eroded total,
 * to timing_report_lines, which reads timing_totals and the model counts itself and picks the rows
 * that apply to this model. The small formatters below it return fixed-width text, so labels and
 * values line up in columns. The finished lines go to write_screen_lines in one call.
 */
#include "run/timing_report.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "state/connector_counts.h"
#include "model/run_controls.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/setup_counts.h"
#include "report/exponent_field.h"
#include "report/report_files.h"
#include "particles/particle_phase_times.h"
#include "run/contact_threads.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "run/time_loop.h"
#include "state/timers.h"
#include "state/sph_counts.h"

namespace {

// The label takes 29 columns and the value 10; the total time and mass lines pad their labels to
// the same 29.
std::string row(const char* label, float value) {
  return pad_right(label, 29) + fixed_field(value, 10, 3);
}

std::string percentage_text(double mass, double total_mass) {
  const double ratio = mass / total_mass;
  const double p = 100.0 * mass / total_mass;
  // Tested before ratio or p is used: with a zero total both are infinite or NaN, and neither may
  // reach the comparisons or the rounding below.
  if (total_mass == 0.0) return "0";
  if (ratio < 0.9999) return std::string(trim(fixed_field(p, 4, 1)));
  // Huge ratios leave here in exponent form, which keeps the text short and the integer conversion
  // below in range. Between the two limits the percentage is a whole number: mass 3 of total 2
  // gives 150.
  if (ratio > 1e6) {
    std::string text = exponent_field(p, 8, 1);
    for (char& c : text)
      if (c == 'E') c = 'D';
    return std::string(trim(text));
  }
  return std::to_string(static_cast<long long>(std::round(p)));
}

// Sum of a nodal real segment (one value per node, from its cached start),
// in node order; 0 when the model has no such segment.
double nodal_sum(int64_t start) {
  if (ra == nullptr || start <= 0) return 0.0;
  double sum = 0.0;
  for (int32_t node = 0; node < n_nodes; ++node) sum += ra[start + node];
  return sum;
}

}  // namespace

std::string fixed_field(double value, int width, int decimals) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  // snprintf returns the length the full text needs, so a value too wide for the field gives a row
  // of asterisks and the result is exactly width characters either way.
  if (length > width || length < 0) return std::string(static_cast<size_t>(width), '*');
  return text;
}

void mass_with_percentage(const double& mass, const double& total_mass, std::string& text) {
  text.assign(40, ' ');
  std::string value;
  // Plain decimals need a mass that shows digits in three places and is not out of all proportion
  // to the total. With a zero total the last test fails, so a positive mass is written with an
  // exponent.
  if (mass > 0.01 && mass < 1000.0 && mass < 1e6 * total_mass) {
    value = fixed_field(mass, 10, 3);
  } else if (mass > 0.0) {
    value = exponent_field(mass, 10, 3);
    for (char& c : value)
      if (c == 'E') c = 'D';
  } else {
    value = "       0.0";
  }
  text.replace(0, 10, pad_left(value, 10));
  const std::string share = "(" + percentage_text(mass, total_mass) + "%)";
  // Cutting the share to 27 characters keeps the text at 40, since 13 + 27 = 40.
  text.replace(13, std::min<size_t>(share.size(), 27), share.substr(0, 27));
}

std::string total_time_text(float seconds) {
  const auto hours = static_cast<int64_t>(seconds / 3600.0f);
  const auto minutes_total = static_cast<int64_t>(seconds / 60.0f);
  // For 4000.5 s: 1 hour, 66 minutes in all, so 66 - 60 = 6 minutes, and 4000 - 3960 = 40 seconds.
  const int64_t minutes = minutes_total - 60 * hours;
  const int64_t secs = static_cast<int64_t>(seconds) - 60 * minutes_total;
  const int hour_width = hours <= 9 ? 1 : hours <= 99 ? 2 : 3;
  std::string text = std::string(13, ' ') + "(" + integer_text(hours, hour_width) + "h:" +
                     integer_text(minutes, minutes <= 9 ? 1 : 2) + "m:" +
                     integer_text(secs, secs <= 9 ? 1 : 2) + "s)";
  text.replace(0, 10, fixed_field(seconds, 10, 3));
  return text;
}

std::vector<std::string> timing_report_lines(double added_mass, double total_mass, double eroded_mass) {
  const float* t = timing_totals;
  // The search thread's time beyond the element phases it ran beside; the
  // search on the team ran alone, all of its time counts.
  const float d = contact_search_on_team ? t[6] : t[6] - t[2] - t[3] - t[4] - t[5];
  // The difference is negative when the search took less time than the element phases beside it.
  // With t[6] = 5 and phases summing to 7, d is -2 and the combined contact row shows t[19] alone.
  const float d_plus = d > 0.0f ? d : 0.0f;
  const bool contact = contact_count > 0 || contact_rebar_option == 1;
  const bool split_contact = (debug_flags & 4) != 0;
  std::vector<std::string> lines{"TIMING INFORMATION",
                                 row("output", t[1]),
                                 row("strains and rotations", t[2]),
                                 row("stress update", t[3]),
                                 row("internal forces", t[4]),
                                 row("external forces", t[5])};
  if (legacy_contact_count > 0) lines.push_back(row("contact update", t[6]));
  if (contact && split_contact) {
    lines.push_back(row("contact setup", t[19]));
    lines.push_back(row("contact forces", t[6]));
    lines.push_back(row("contact forces (diff)", d));
  }
  if (contact && !split_contact) lines.push_back(row("contact update", t[19] + d_plus));
  if (n_particle_domains > 0) {
    lines.push_back(row("discrete particles", t[13]));
    lines.push_back(row("particle contact", t[16]));
  }
  if (n_sph_particles > 0) {
    lines.push_back(row("sph", t[15]));
    lines.push_back(row("sph contact", t[17]));
  }
  lines.push_back(row("acceleration", t[7]));
  lines.push_back(row("time step calculation", t[8]));
  if (n_rigid_bodies > 0) lines.push_back(row("rigid body update", t[9]));
  lines.push_back(row("prescribed motion", t[10]));
  lines.push_back(row("time integration", t[11]));
  lines.push_back(row("geometry functions", t[14]));
  if (heat_flux_count != 0) {
    lines.push_back(row("thermal heat conduction", t[23]));
    lines.push_back(row("thermal contact", t[24]));
    lines.push_back(row("thermal loads", t[25]));
  }
  lines.push_back(std::string(trim_right(pad_right("total time", 29) + total_time_text(t[12]))));
  for (std::string& line : particle_phase_time_lines()) lines.push_back(std::move(line));
  // The mass section appears only when it has something to tell.
  if (added_mass > 0.0 || eroded_mass != 0.0 || elements_inverted_at_setup > 0) {
    std::string added, eroded;
    mass_with_percentage(added_mass, total_mass, added);
    mass_with_percentage(eroded_mass, total_mass, eroded);
    lines.push_back("");
    lines.push_back("MODEL INFORMATION");
    lines.push_back(std::string(trim_right(pad_right("added mass", 29) + added)));
    lines.push_back(std::string(trim_right(pad_right("eroded mass", 29) + eroded)));
    if (elements_inverted_at_setup > 0)
      lines.push_back(pad_right("inverted at set-up", 29) + pad_left(std::to_string(elements_inverted_at_setup), 10));
  }
  lines.push_back("");
  return lines;
}

void print_timing_information() {
  // The model's whole mass: the nodal masses of the set-up, eroded elements'
  // share included.
  double added = nodal_sum(ip_node_addmass), total = nodal_sum(ip_node_mass);
  // Added mass below a millionth of the total counts as none, so it does not bring up the mass
  // section by itself.
  if (added < total * 1e-6) added = 0.0;
  std::vector<std::string> lines = timing_report_lines(added, total, eroded_mass_total);
  lines.insert(lines.begin(), "");
  write_screen_lines(lines, output_enabled == 1);
  if (terminate_request != 1) update_time_to_complete();
}
