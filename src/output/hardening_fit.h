// Specimen test (*SPECIMEN): one part of the model is a virtual test
// specimen whose hardening curve is identified while the run goes on. Its
// material reads the flow stress through the built-in "specimen" from a
// table indexed by effective plastic strain (entry k at (k - 1) 0.01).
// Whenever the material asks for a plastic strain beyond the last fitted
// one, the volume of the part is recorded over plastic strain and a
// hardening law sigma0 + H e + Q (1 - exp(-C e)) is fitted to the measured
// forces by a grid search; the table is refilled from it.
//
// Records: ip_specimen_idata (1 ID, 2 part, 3-5 curves F(u), S(t), u(t),
// 6 the highest table index requested, 7 that at the last fit, 8 bins per
// fit, 9 elements, 10 fits done), ip_specimen_rdata (1 sigma0, 2 bin width,
// 5 strain of the slope measurement, 6 and 14 its force, 7 the running
// integral of S - F, 8 the time since the last fit, 9 the initial slope,
// 10 the step factor, 11 and 12 the mean force differences of the last two
// fits, 13 the stored parameter, 15 the elongation at the last fit),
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
