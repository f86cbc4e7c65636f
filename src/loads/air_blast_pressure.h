// The empirical pressure of a free-air TNT charge on a face: arrival time,
// reflected and side-on peak pressures, positive-phase duration and impulse
// as fits in the logarithm of the scaled distance, an exponentially decaying
// positive phase and a parabolic negative phase. The fits work in SI units;
// the run's unit factors convert on the way in and out.
#pragma once

// Scaled distance and arrival time of a charge of mass w (kg TNT) at path
// length r (model units).
double blast_scaled_distance(double w, double r);
double blast_arrival_time(double w, double r);

// The fitted peak values of a charge at a path length: reflected and side-on
// peak pressure, positive-phase duration and impulse (model units).
struct BlastPeaks {
  double reflected, side_on, duration, impulse;
};
BlastPeaks blast_peaks(double w, double r);

// Pressure at sim_time + time_shift of a charge of mass w at path length r
// and angle of incidence theta (radians); 0 before arrival and after the
// negative phase.
double air_blast_pressure(double w, double time_shift, double r, double theta);
