// Granular media whose response is given by curves.
//
// Material type 7 (*MAT_GRANULAR): a pressure over volumetric strain loading
// curve, linear unloading with K and a pressure-dependent shear strength.
// Parameters: 7 loading curve, 8 strength over pressure, 9 extra strength
// over the largest volumetric strain (0 none), 10 tensile limit pressure over
// the largest volumetric strain (0: limit 0), 11 B0, 12 B1. History: h1
// plastic strain, h2 exp(ev), h3 largest ev, h4 envelope pressure, h5 damage.
//
// Material type 27 (*MAT_GRANULAR_CAP): elastic bulk response, a shear
// surface and an elliptical compaction cap whose size follows a curve of the
// compaction strain. Parameters: 7 cap pressure curve, 8 cohesion curve (0
// none), 9 xi (0: no cap), 10 eta, 11 sig_cap, 12 B0, 13 B1, 14 offset of the
// compaction measure. History: h1 plastic strain, h2 exp(ev) - p/K, h3
// compaction strain, h4 shear strength of the last step, h5 damage.
//
// Curve slots hold record indices; ev is the volumetric strain, positive in
// compression.
#pragma once

#include <cstdint>

// Passes of the cap projection of type 27.
inline constexpr int32_t granular_cap_max_passes = 10;

void mat_granular(const double* eps, const double* deps, double* sig, double* his,
                  const double* prm);
void init_mat_granular(double* his);

void mat_granular_cap(const double* eps, const double* deps, double* sig, double* his,
                      const double* prm);
void init_mat_granular_cap(double* his);

// The projection of a trial state of type 27 onto the cap ellipse: centre
// pc0 on the pressure axis, half widths w (pressure) and o (shear).
struct GranularCapProjection {
  double q = 0.0, p = 0.0;            // equivalent stress and pressure, in and out
  double s[6] = {};                   // deviator, scaled with q
  double pc0 = 0.0, w = 0.0, o = 0.0;
  double k = 0.0, g = 0.0, ev = 0.0;  // moduli, volumetric strain
  double plastic = 0.0, compaction = 0.0;  // h1 and h3, in and out
  bool healed = false;                // compaction caught up with ev
};

// Projects while F > 1 and sqrt(F) - 1 > 0.001, at most max_passes times;
// returns the passes taken.
int32_t granular_cap_project(GranularCapProjection& c, int32_t max_passes);
