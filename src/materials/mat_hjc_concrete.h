// Material type 21 (*MAT_HJC_CONCRETE, also *MAT_JHC_CONCRETE): concrete with
// a normalized strength over pressure, strain rate and damage, capped at a
// maximum; a three-regime pressure law (elastic, crushing with compaction,
// fully compacted) of its own; damage from deviatoric and volumetric plastic
// strain.
#pragma once

#include <cstdint>

#include "materials/mat_hjc_concrete_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace hjc {

// Parameter slots and the point update: mat_hjc_concrete_point.h.

// The history words of a point.
struct History {
  double& ep;              // plastic strain
  double& damage;
  double& plastic_volume;  // plastic volumetric strain
  double& tensile_damage;  // erode 2 or more
  double& volumetric;      // volumetric strain of the last step
  explicit History(double* his)
      : ep(his[0]), damage(his[1]), plastic_volume(his[2]), tensile_damage(his[3]),
        volumetric(his[4]) {}
};

// The fields of *MAT_HJC_CONCRETE (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {g, 1, 3, "G", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "shear modulus", ""},
    {a, 2, 9, "A", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "normalized cohesive strength", "A"},
    {b, 2, 10, "B", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "normalized pressure hardening coefficient", "B"},
    {n, 2, 11, "n", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "pressure hardening exponent", "n"},
    {c, 2, 12, "C", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "strain-rate coefficient", "C"},
    {fc, 2, 13, "fc", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "quasi-static uniaxial compressive strength", "fc"},
    {t, 2, 14, "T", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "largest tensile hydrostatic pressure", "T"},
    {eps0, 2, 15, "eps0", unit_kind::rate, FieldDefault::reference_rate, 0.0, "1 per second, in the deck's unit system", FieldCheck::none, "more than 0",
     "reference strain rate", "eps0"},
    {efmin, 2, 16, "efmin", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "smallest plastic strain to fracture", "efmin"},
    {sfmax, 3, 17, "sfmax", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "largest normalized strength", "sfmax"},
    {pc, 3, 18, "pc", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "crushing pressure", "pc"},
    {uc, 3, 19, "uc", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "volumetric strain at crushing", "uc"},
    {pl, 3, 20, "pl", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "locking pressure", "pl"},
    {ul, 3, 21, "ul", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "volumetric strain at locking", "ul"},
    {d1, 3, 22, "D1", unit_kind::none, FieldDefault::none, 0.0, "1e20 (no damage) when D1 and D2 are 0", FieldCheck::none, "",
     "damage constant", "D1"},
    {d2, 3, 23, "D2", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "damage exponent", "D2"},
    {k1, 3, 24, "K1", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "first coefficient of the compacted pressure (also the elastic bulk modulus)", "K1"},
    {k2, 4, 25, "K2", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "second coefficient", "K2"},
    {k3, 4, 26, "K3", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "third coefficient", "K3"},
    {erode, 4, 27, "erode", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0, 1, 2",
     "1 fails the point at full damage; 2 or more keeps the damage of the tensile cut-off "
     "apart",
     "erode"},
    {curve, 4, 28, "curve", unit_kind::none, FieldDefault::none, 0.0, "0 (none)", FieldCheck::none, "a `*CURVE` ID",
     "pressure over the volumetric strain, in place of the compacted law", "lcid"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace hjc

// Raises k2 to the current bulk modulus; adds 1 to the element's fail flag
// for a point that fails (erode 1 at full damage).
void mat_hjc_concrete(const double* eps, const double* deps, double* sig, int32_t& fail,
                      double* his, const double* prm, double& k2);

// Completes the parameter block (same result at every call).
void init_mat_hjc_concrete(double* prm);
