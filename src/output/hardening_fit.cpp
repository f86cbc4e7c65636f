/*
 * Fits a flow-stress table to a measured specimen test while the simulation runs.
 * open_specimen_fit_files checks the input, sets up the state words and a linear starting table,
 * and init_specimen_elements then lists the elements of the part stored there. During the run
 * specimen_value reads the table and records the highest entry asked for. write_specimen_test
 * compares that mark with the last fit, gathers a strain distribution and refits once new entries
 * have come into use. All of them share the specimen segments of the work arrays, reached through
 * idata, rdata and table.
 */
#include "output/hardening_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "database/command_codes.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/parts/part_tables.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

constexpr int32_t unit_test = 334;
constexpr int32_t unit_slope = 335;
constexpr int32_t unit_voce = 336;

// Word numbers and table entries count from 1 in these three accessors.
int32_t& idata(int32_t n) { return ia[ip_specimen_idata + n - 1]; }
double& rdata(int32_t n) { return ra[ip_specimen_rdata + n - 1]; }
double& table(int32_t k) { return ra[ip_specimen_val + k - 1]; }

std::string in_output_folder(const char* name) { return output_file_names.folder + name; }

void open_unit(int32_t unit, const char* name) {
  // Mode "w" empties an existing file, in contrast to reopen_specimen_fit_files.
  const std::string path = in_output_folder(name);
  if (!open_output_unit(unit, path, "w")) report_run_time_failure("Cannot create the file " + path);
}

void write_text(int32_t unit, const std::string& line) {
  write_output_line(output_units[unit].file, line);
}

// A list-directed record of reals.
std::string reals_line(std::initializer_list<double> values) {
  std::string line;
  // The longest field has two blanks and 22 characters, as in -1.23456789012345E-308, so 32 bytes
  // are enough.
  char field[32];
  for (const double v : values) {
    std::snprintf(field, sizeof field, "  %.15G", v);
    line += field;
  }
  return line;
}

// Linear hardening plus a saturating term; at e = 0 it gives sigma0. With sigma0 = 200, h = 100, q
// = 50, c = 10 and e = 0.1 the result is 200 + 10 + 31.6 = 241.6.
double hardening_law(double sigma0, double h, double q, double c, double e) {
  return sigma0 + h * e + q * (1.0 - std::exp(-c * e));
}

}  // namespace

void reopen_specimen_fit_files() {
  // Opened for appending, so existing rows stay and no headers are written again.
  const std::pair<int32_t, const char*> files[] = {{unit_slope, "specimen_slope.out"},
                                                   {unit_voce, "specimen_voce.out"}};
  for (const auto& [unit, name] : files) {
    const std::string path = in_output_folder(name);
    if (!open_output_unit(unit, path, "a")) report_run_time_failure("Cannot open the file " + path);
  }
}

void open_specimen_fit_files() {
  if (n_specimens > 1) input_error(command_specimen, 2, 1, 0, message_multiple_commands, 1);
  const int32_t part = part_u2i(entry_int(command_specimen, 1, 2), 0);
  if (part == 0) input_error(command_specimen, 1, 2, 1, message_invalid_part, 1);
  int32_t curves[3];
  for (int32_t k = 0; k < 3; ++k) {
    curves[k] = curve_u2i(entry_int(command_specimen, 1, 3 + k), 0);
    if (curves[k] == 0) input_error(command_specimen, 1, 2, 2 + k, message_invalid_curve, 1);
  }
  open_unit(unit_slope, "specimen_slope.out");
  write_text(unit_slope, "#.time");
  write_text(unit_slope, "#!slope");
  open_unit(unit_voce, "specimen_voce.out");
  for (const char* line : {"#.time", "#!sigy", "#!Q1", "#!Q2", "#!C1", "#!C2", "#!H"}) write_text(unit_voce, line);

  const double sigma0 = entry_real(command_specimen, 1, 1);
  const double h0 = entry_real(command_specimen, 1, 2);
  const double length = entry_real(command_specimen, 1, 3);
  const double area = entry_real(command_specimen, 1, 4);
  const double interval = entry_real(command_specimen, 1, 5);
  double stored = entry_real(command_specimen, 1, 6);
  if (stored == 0.0) stored = 10.0;
  const int32_t force_curve = curves[0];
  // These hold if no yield point is found below: the slope then stays at the value from the card.
  double e1 = 0.0, h = h0, force = 0.0;
  if (length != 0.0) {
    for (int32_t i = 0; i < 100; ++i) {
      const double e = i * 0.01;
      e1 = e;
      // Force over initial area, times 1 + e, is the true stress at constant volume. The scan
      // takes the first strain, in steps of 0.01, at which it exceeds sigma0.
      if ((1.0 + e) * load_curve_value(force_curve, length * e) / area > sigma0) {
        // The slope is taken over the second half of the interval: yield found at e = 0.03 with an
        // interval of 0.02 gives e1 = 0.04 and e2 = 0.05.
        e1 = e + interval / 2.0;
        const double e2 = e + interval;
        h = ((1.0 + e2) * load_curve_value(force_curve, length * e2) / area -
             (1.0 + e1) * load_curve_value(force_curve, length * e1) / area) /
            (e2 - e1);
        break;
      }
    }
    force = load_curve_value(force_curve, length * e1);
  } else {
    // Without a gauge length strains cannot be turned into elongations, so the largest force of
    // the curve is used.
    force = curve_max_ordinate(force_curve);
  }
  idata(specimen_iword::id) = entry_int(command_specimen, 1, 1);
  idata(specimen_iword::part) = part;
  // The three curves go into consecutive words starting at force_curve, in the order of the card.
  for (int32_t k = 0; k < 3; ++k) idata(specimen_iword::force_curve + k) = curves[k];
  idata(specimen_iword::requested) = 1;
  // Starting at 2 delays the first fit until specimen_value needs entry 3, that is, a strain above
  // one bin width.
  idata(specimen_iword::fitted) = 2;
  idata(specimen_iword::bins) = specimen_bins;
  rdata(specimen_rword::sigma0) = sigma0;
  rdata(specimen_rword::bin_width) = specimen_bin_width;
  rdata(specimen_rword::start_sigma0) = sigma0;
  rdata(specimen_rword::slope_strain) = e1;
  rdata(specimen_rword::slope_force) = force;
  rdata(specimen_rword::initial_slope) = h;
  rdata(specimen_rword::step_factor) = h;
  rdata(specimen_rword::stored_parameter) = stored;
  rdata(specimen_rword::lowest_force) = force;
  // The starting table is a straight line from sigma0 with slope h.
  for (int32_t k = 1; k <= specimen_bins; ++k) table(k) = sigma0 + (k - 1) * specimen_bin_width * h;
  specimen_fitting_stopped = false;
}

int32_t init_specimen_elements(int32_t pass) {
  int32_t count = 0;
  const int32_t part = idata(specimen_iword::part);
  for (int32_t f = 1; f <= 9; ++f)
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (element_part(e, f) != part) continue;
      count += 1;
      // Pass 1 only counts, so the list can be sized before pass 2 stores each element with its
      // family. Both passes must see the same elements.
      if (pass == 2) {
        ia[ip_specimen_element + 2 * int64_t{count - 1}] = e;
        ia[ip_specimen_element + 2 * int64_t{count - 1} + 1] = f;
      }
    }
  idata(specimen_iword::elements) = count;
  return count;
}

double specimen_value(double x) {
  // The table ends at entry specimen_table_size: a strain beyond it reads
  // the last entry, a negative one the first.
  const double top = specimen_bin_width * (specimen_table_size - 1);
  x = std::clamp(x, 0.0, top);
  int32_t d = static_cast<int32_t>(x / specimen_bin_width);
  // Keeps entry d + 2 inside the table: at the top strain d is the last but one index, and f = 1
  // picks the last entry.
  d = std::min(d, specimen_table_size - 2);
  const double f = (x - specimen_bin_width * d) / specimen_bin_width;
  // Reading the table also raises the mark that triggers a new fit. A strain of 2.25 bin widths
  // gives d = 2 and f = 0.25, so entries 3 and 4 are blended and the mark becomes at least 4.
  idata(specimen_iword::requested) =
      std::max(idata(specimen_iword::requested), f != 0.0 ? d + 2 : d + 1);
  return (1.0 - f) * table(d + 1) + f * table(d + 2);
}

// Searches a fixed grid of 101 x 100 x 100 values: q from 0 to 2 sigma0, c from 0.3 to 30 and h
// from -0.49 to 0.50 sigma0. It needs at least two rows, since with one every misfit is 0 and the
// first combination wins. Successive elongations must differ, because the work is divided by their
// difference.
double fit_specimen_hardening(const double* rows, double* values, const double* forces, const double* elongations,
                              int32_t n, int32_t bins, double bin_width, double sigma0, double& q_best, double& c_best,
                              double& h_best) {
  double best = 1e20;
  q_best = c_best = h_best = 0.0;
  for (int32_t qi = 0; qi <= 100; ++qi) {
    const double q = (qi / 100.0) * 2.0 * sigma0;
    for (int32_t ci = 1; ci <= 100; ++ci) {
      const double c = 0.3 * ci;
      for (int32_t hi = -49; hi <= 50; ++hi) {
        const double h = (hi / 100.0) * sigma0;
        double misfit = 0.0;
        for (int32_t i = 2; i <= n; ++i) {
          const double* now = rows + static_cast<int64_t>(i - 1) * bins;
          const double* before = rows + static_cast<int64_t>(i - 2) * bins;
          double work = 0.0;
          // A row holds the material volume that has passed through each strain bin, so the change
          // times the bin width and the stress is plastic work. Bins fill from the bottom, so the
          // first empty one ends the sum.
          for (int32_t k = 0; k < bins && now[k] > 0.0; ++k)
            work += (now[k] - before[k]) * bin_width * hardening_law(sigma0, h, q, c, bin_width * k);
          // Work per elongation is the mean force over the step, which is compared with the
          // measured force at its end.
          misfit += std::fabs(work / (elongations[i - 1] - elongations[i - 2]) - forces[i - 1]);
        }
        // The strict comparison keeps the first of equally good combinations.
        if (misfit < best) {
          best = misfit;
          q_best = q;
          c_best = c;
          h_best = h;
        }
      }
    }
  }
  // Overwrites the table in use, so later calls of specimen_value read the new fit.
  for (int32_t k = 1; k <= bins; ++k)
    values[k - 1] = hardening_law(sigma0, h_best, q_best, c_best, bin_width * (k - 1));
  return best;
}

void write_specimen_test() {
  if (n_specimens != 1 || ip_specimen_idata <= 0) return;
  // Time gives the elongation, and the elongation gives the measured force; the simulated force is
  // read directly at the current time.
  const double u = load_curve_value(idata(specimen_iword::elongation_curve), sim_time);
  const double force = load_curve_value(idata(specimen_iword::force_curve), u);
  const double simulated = load_curve_value(idata(specimen_iword::simulated_curve), sim_time);
  if (idata(specimen_iword::requested) == 2)
    rdata(specimen_rword::lowest_force) = std::min(rdata(specimen_rword::lowest_force), force);
  rdata(specimen_rword::time_since_fit) += time_step;
  // Weighted by the time step, so the mean below is a time average since the last fit even when
  // steps vary.
  rdata(specimen_rword::difference_integral) += (simulated - force) * time_step;
  const double mean =
      rdata(specimen_rword::difference_integral) / rdata(specimen_rword::time_since_fit);
  if (idata(specimen_iword::requested) > idata(specimen_iword::fitted) &&
      !specimen_fitting_stopped) {
    const int32_t j = idata(specimen_iword::fits);
    if (j >= specimen_max_fits) {
      // The distribution rows are full: the table keeps its last fit.
      specimen_fitting_stopped = true;
      write_screen_lines(std::vector<std::string>{"Warning: *SPECIMEN has made " + std::to_string(specimen_max_fits) +
                                                  " fits; the flow-stress table keeps the last one"},
                         true);
    } else {
      const int32_t n = j + 1;
      idata(specimen_iword::fits) = n;
      // Volumes are added with +=, so the row must be zero beforehand.
      double* row = &ra[ip_specimen_dist + static_cast<int64_t>(j) * specimen_bins];
      for (int32_t s = 1; s <= idata(specimen_iword::elements); ++s) {
        int32_t e = ia[ip_specimen_element + 2 * int64_t{s - 1}];
        int32_t f = ia[ip_specimen_element + 2 * int64_t{s - 1} + 1];
        for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
          const double eps = element_ip_plastic_strain_get(e, f, ip);
          if (eps == 0.0) continue;
          const double volume = IP_VOLUME(&e, &f, &ip);
          const double y = eps / specimen_bin_width;
          // Limiting y before the conversion keeps a very large strain within the integer range.
          const int32_t b = static_cast<int32_t>(std::min(y, static_cast<double>(specimen_bins)));
          // A strain of 2.5 bin widths adds the full volume to bins 0 and 1 and half of it to bin
          // 2, so the row sum times the bin width is volume times strain.
          for (int32_t k = 0; k < std::min(b, specimen_bins); ++k) row[k] += volume;
          if (b < specimen_bins) row[b] += volume * (y - b);
        }
      }
      const double work = curve_integral(idata(specimen_iword::force_curve), 0.0, u);
      const double part_energy =
          ra[ip_part_rdata + part_rdata_width * int64_t{idata(specimen_iword::part) - 1} +
             part_slot_elastic_energy - 1];
      ra[ip_specimen_elong + n - 1] = u;
      // External work less the part's elastic energy, not below 0. It is stored and printed but
      // does not enter the fit.
      ra[ip_specimen_enrg + n - 1] = std::max(0.0, work - part_energy);
      ra[ip_specimen_force + n - 1] = force;
      // The first distribution is only recorded, because the fit works on differences between
      // rows.
      if (n >= 2) {
        double q, c, h;
        fit_specimen_hardening(&ra[ip_specimen_dist], &ra[ip_specimen_val], &ra[ip_specimen_force],
                               &ra[ip_specimen_elong], n, specimen_bins, specimen_bin_width,
                               rdata(specimen_rword::sigma0), q, c, h);
        std::printf("%s\n", reals_line({sim_time, u, q, c, h, ra[ip_specimen_enrg + n - 1]}).c_str());
      }
      // The factor grows by 10 percent while the measured force is above the simulated one, and is
      // halved otherwise.
      const double factor = force > simulated ? 1.1 * rdata(specimen_rword::step_factor)
                                              : 0.5 * rdata(specimen_rword::step_factor);
      // No new fit starts until a strain reaches an entry beyond this mark.
      idata(specimen_iword::fitted) = idata(specimen_iword::requested);
      rdata(specimen_rword::difference_integral) = rdata(specimen_rword::time_since_fit) = 0.0;
      rdata(specimen_rword::step_factor) = factor;
      // The old mean has to be moved before the new one replaces it.
      rdata(specimen_rword::previous_mean_difference) = rdata(specimen_rword::mean_difference);
      rdata(specimen_rword::mean_difference) = mean;
      rdata(specimen_rword::fit_elongation) = u;
    }
  }
  if (result_elapsed >= result_interval) {
    // Reopened for writing at each output, so this file holds only the latest table, while the
    // slope and voce files gain a row each time.
    open_unit(unit_test, "specimen_test.out");
    write_text(unit_test, "#.epsp");
    write_text(unit_test, "#!sig");
    // One entry beyond the highest requested, limited to the table's end.
    const int32_t last = std::min(idata(specimen_iword::requested) + 1, specimen_table_size);
    for (int32_t k = 1; k <= last; ++k) write_text(unit_test, reals_line({(k - 1) * specimen_bin_width, table(k)}));
    close_output_unit(unit_test, false);
    write_text(unit_slope, reals_line({sim_time, rdata(specimen_rword::slope_row)}));
    // Seven values in the order of the headers written by open_specimen_fit_files.
    write_text(
        unit_voce,
        reals_line({sim_time, rdata(specimen_rword::sigma0), rdata(specimen_rword::voce_row),
                    rdata(specimen_rword::voce_row + 1), rdata(specimen_rword::voce_row + 2),
                    rdata(specimen_rword::voce_row + 3), rdata(specimen_rword::voce_row + 4)}));
    flush_output_units(unit_slope, unit_voce);
  }
}

double specimen_value_or_strain(double x) {
  // Without an active specimen the strain itself is returned, and the segments are not touched.
  return n_specimens == 1 && ip_specimen_idata > 0 ? specimen_value(x) : x;
}
