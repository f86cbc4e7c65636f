// The empirical pressure of a free-air TNT charge on a face: arrival time,
// reflected and side-on peak pressures, positive-phase duration and impulse
// as fits in the logarithm of the scaled distance, an exponentially decaying
// positive phase and a parabolic negative phase. The fits work in SI units;
// the run's unit factors convert on the way in and out.
//
// The peak, duration and impulse fits are those of a hemispherical surface
// burst, written in its scaled distance Z_h = R / (W / 1.8)^(1/3): a free-air
// charge of W acts as a surface burst of W / 1.8. Every piece of a fit is
// chosen by Z_h, adjacent pieces hand over where they meet, and a fit keeps
// its end value beyond the range of Z_h it is written for (docs/air-blast.md).
#pragma once

// Scaled distance and arrival time of a charge of mass w (kg TNT) at path
// length r (model units).
double blast_scaled_distance(double w, double r);
double blast_arrival_time(double w, double r);

// The fitted values of a charge at a path length (model units): reflected
// and side-on peak pressure, positive-phase duration and impulse.
struct BlastPeaks {
  double reflected, side_on, duration, impulse;
};
BlastPeaks blast_peaks(double w, double r);

// The range of the hemispherical scaled distance (m/kg^(1/3)) that a fit is
// written for: reflected pressure, side-on pressure, duration, impulse.
struct BlastFitRange {
  double z_min, z_max;
};
enum class BlastFit { reflected, side_on, duration, impulse };
BlastFitRange blast_fit_range(BlastFit fit);

// The whole pulse of a charge at a path length (model units): the fitted
// values, the decay coefficient b of the positive phase (p = P (1 - s)
// exp(-b s), s the time since arrival over the duration), chosen so that the
// phase carries the fitted impulse, the negative-phase duration and the
// negative-phase impulse as a share of the positive one (at most 1).
struct BlastPulse {
  double arrival;
  BlastPeaks peaks;
  double decay, negative_duration, negative_share;
};
BlastPulse blast_pulse(double w, double r);

// The decay coefficient b whose positive phase P (1 - s) exp(-b s) over a
// duration t carries the impulse i, for ratio = P t / i: the root of
// (exp(-b) - 1 + b) / b^2 = 1 / ratio, bracketed in [-1, max(ratio, 1)]
// (b = -1 when even that phase carries less than i). A b of -1 or more
// keeps the peak at arrival.
double blast_decay_coefficient(double ratio);

// Pressure of the pulse at time tau (model units, the time of the charge's
// clock) on a face at angle of incidence theta (radians); 0 before arrival
// and after the negative phase.
double blast_pulse_pressure(const BlastPulse& pulse, double tau, double theta);

// Pressure at sim_time + time_shift of a charge of mass w at path length r
// and angle of incidence theta (radians); 0 before arrival and after the
// negative phase.
double air_blast_pressure(double w, double time_shift, double r, double theta);
