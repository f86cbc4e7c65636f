// Granular media whose response is given by curves.
//
// Material type 7 (*MAT_GRANULAR): a pressure over volumetric strain loading
// curve, linear unloading with K and a pressure-dependent shear strength.
//
// Material type 27 (*MAT_GRANULAR_CAP): elastic bulk response, a shear
// surface and an elliptical compaction cap whose size follows a curve of the
// compaction strain.
//
// Curve slots hold record indices; ev is the volumetric strain, positive in
// compression.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/mat_granular_point.h"
#include "materials/material_fields.h"

namespace granular {

// Parameter slots: mat_granular_point.h.

// The history words of a point.
struct History {
  double& ep;                 // plastic strain
  double& volume_ratio;       // exp(ev)
  double& largest_ev;         // largest volumetric strain reached
  double& envelope_pressure;  // pressure of the loading curve at the largest ev
  double& damage;
  explicit History(double* his)
      : ep(his[0]), volume_ratio(his[1]), largest_ev(his[2]), envelope_pressure(his[3]),
        damage(his[4]) {}
};

// The fields of *MAT_GRANULAR (the columns are those of MaterialField). A
// unit block converts none of them.
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus (of unloading and shear)", "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "-1 to 0.5",
     "Poisson's ratio", "Poisson's ratio"},
    {loading, 2, 9, "loading", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "a `*CURVE` ID",
     "pressure over the volumetric strain (compression positive) on loading", "lcid1"},
    {strength, 2, 10, "strength", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "a `*CURVE` ID",
     "shear strength over the pressure", "lcid2"},
    {extra, 2, 11, "extra", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "a `*CURVE` ID",
     "extra shear strength over the largest volumetric strain reached", "lcid3"},
    {tension, 2, 12, "tension", unit_kind::none, FieldDefault::none, 0.0, "0: no tension", FieldCheck::none, "a `*CURVE` ID",
     "tensile limit pressure over the largest volumetric strain reached", "lcid4"},
    {b0, 2, 13, "B0", unit_kind::none, FieldDefault::none, 0.0, "0 (no damage)", FieldCheck::none, "",
     "damage divisor", "B0"},
    {b1, 2, 14, "B1", unit_kind::none, FieldDefault::none, 0.0, "0 (linear)", FieldCheck::none, "",
     "damage exponent", "B1"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace granular

namespace granular_cap {

// Parameter slots and history words: mat_granular_point.h.

// The history words of a point.
struct History {
  double& ep;              // plastic strain
  double& volume_measure;  // exp(ev) - p / K
  double& compaction;      // compaction strain
  double& strength;        // shear strength of the last step
  double& damage;
  explicit History(double* his)
      : ep(his[0]), volume_measure(his[1]), compaction(his[2]), strength(his[3]),
        damage(his[4]) {}
};

// The fields of *MAT_GRANULAR_CAP (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus", "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "-1 to 0.5",
     "Poisson's ratio", "Poisson's ratio"},
    {cap_curve, 2, 9, "cap curve", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "a `*CURVE` ID",
     "cap pressure X over the compaction measure", "lcid1"},
    {cohesion, 2, 10, "cohesion", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "a `*CURVE` ID",
     "cohesion over the compaction measure", "lcid2"},
    {xi, 2, 11, "xi", unit_kind::none, FieldDefault::none, 0.0, "0 (no cap)", FieldCheck::none, "0 to 1",
     "share of X at which the cap starts", "xi"},
    {eta, 2, 12, "eta", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "slope of the shear strength with X", "eta"},
    {sig_cap, 2, 13, "sig_cap", unit_kind::stress, FieldDefault::constant, 1e20, "1e20 (no limit)", FieldCheck::none, "",
     "largest shear strength", "sig_cap"},
    {b0, 2, 14, "B0", unit_kind::none, FieldDefault::none, 0.0, "0 (no damage)", FieldCheck::none, "",
     "damage divisor", "B0"},
    {b1, 2, 15, "B1", unit_kind::none, FieldDefault::none, 0.0, "0 (linear)", FieldCheck::none, "an integer",
     "damage exponent", "B1"},
    {offset, 2, 16, "offset", unit_kind::strain, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "initial offset of the compaction measure", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace granular_cap

// Passes of the cap projection of type 27.
inline constexpr int32_t granular_cap_max_passes = granular_cap::max_passes;

void mat_granular(const double* eps, const double* deps, double* sig, double* his,
                  const double* prm);
void init_mat_granular(double* his);

void mat_granular_cap(const double* eps, const double* deps, double* sig, double* his,
                      const double* prm);
void init_mat_granular_cap(double* his);

// The projection of a trial state of type 27 onto the cap ellipse
// (granular_cap::Projection).
using GranularCapProjection = granular_cap::Projection;

// Projects while F > 1 and sqrt(F) - 1 > 0.001, at most max_passes times;
// returns the passes taken.
int32_t granular_cap_project(GranularCapProjection& c, int32_t max_passes);
