// Specimen test (*SPECIMEN): one part of the model is a virtual test
// specimen whose hardening curve is identified while the run goes on. Its
// material reads the flow stress through the built-in "specimen" from a
// table indexed by effective plastic strain (entry k at (k - 1) 0.01).
// Whenever the material asks for a plastic strain beyond the last fitted
// one, the volume of the part is recorded over plastic strain and a
// hardening law sigma0 + H e + Q (1 - exp(-C e)) is fitted to the measured
// forces by a grid search; the table is refilled from it.
//
// Records: ip_specimen_idata and ip_specimen_rdata (words named below),
// ip_specimen_val (the table), ip_specimen_dist (one row of bins per fit),
// ip_specimen_enrg, ip_specimen_force, ip_specimen_elong (per fit) and
// ip_specimen_element ((element, family) pairs).
#pragma once

#include <cstdint>

inline constexpr int32_t specimen_record_size = 1000;
inline constexpr int32_t specimen_table_size = 10000;
inline constexpr int32_t specimen_bins = 500;
inline constexpr double specimen_bin_width = 0.01;
// Fits that the distribution rows (and the per-fit records) hold.
inline constexpr int32_t specimen_max_fits = 2000;
inline constexpr int32_t specimen_dist_size = specimen_bins * specimen_max_fits;
inline constexpr int32_t specimen_fit_records = 100000;

// Entries of *SPECIMEN; the set-up runs for exactly one.
inline int32_t n_specimens = 0;

// Words of the specimen's integer record (1-based).
namespace specimen_iword {
inline constexpr int32_t id = 1;
inline constexpr int32_t part = 2;
inline constexpr int32_t force_curve = 3;       // F(u)
inline constexpr int32_t simulated_curve = 4;   // S(t)
inline constexpr int32_t elongation_curve = 5;  // u(t)
inline constexpr int32_t requested = 6;         // highest table index requested
inline constexpr int32_t fitted = 7;            // that at the last fit
inline constexpr int32_t bins = 8;              // bins per fit
inline constexpr int32_t elements = 9;
inline constexpr int32_t fits = 10;  // fits done
}  // namespace specimen_iword

// Words of the specimen's real record.
namespace specimen_rword {
inline constexpr int32_t sigma0 = 1;
inline constexpr int32_t bin_width = 2;
inline constexpr int32_t start_sigma0 = 3;         // sigma0 as set up
inline constexpr int32_t slope_row = 4;            // the value of the slope rows; nothing sets it
inline constexpr int32_t slope_strain = 5;         // strain of the slope measurement
inline constexpr int32_t slope_force = 6;          // its force
inline constexpr int32_t difference_integral = 7;  // running integral of S - F
inline constexpr int32_t time_since_fit = 8;
inline constexpr int32_t initial_slope = 9;
inline constexpr int32_t step_factor = 10;
inline constexpr int32_t mean_difference = 11;           // mean S - F of the last fit
inline constexpr int32_t previous_mean_difference = 12;  // of the fit before
inline constexpr int32_t stored_parameter = 13;
inline constexpr int32_t lowest_force = 14;    // the slope force, lowered while no fit is requested
inline constexpr int32_t fit_elongation = 15;  // elongation at the last fit
inline constexpr int32_t voce_row = 20;  // 20..24: the values of the Voce rows; nothing sets them
}  // namespace specimen_rword
// Set once a fit has failed: no further fits are tried in the run.
inline bool specimen_fitting_stopped = false;

// Set-up: checks the entry, opens "specimen_slope.out" and
// "specimen_voce.out" in the output folder, measures the initial slope and
// fills the table with the straight line from sigma0.
void open_specimen_fit_files();

// The elements of the specimen part: pass 1 counts, pass 2 stores.
int32_t init_specimen_elements(int32_t pass);

// A restart: the two fit files of the dumped run are reopened for appending
// (created when missing).
void reopen_specimen_fit_files();

// Every step, before the stress update.
void write_specimen_test();

// The grid fit over the n recorded fits; refills table entries 1 to bins.
// Returns the misfit of the winning triple and hands the triple back.
double fit_specimen_hardening(const double* rows, double* table, const double* forces, const double* elongations,
                              int32_t n, int32_t bins, double bin_width, double sigma0, double& q, double& c,
                              double& h);

// The flow stress at plastic strain x from the table; raises the requested
// index. Strains outside the table are taken at its ends.
double specimen_value(double x);
// specimen_value with a specimen set up; without one the strain itself (the
// expression language's view of the fit).
double specimen_value_or_strain(double x);
