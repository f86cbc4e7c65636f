// Material type 20 (*MAT_JH_CERAMIC): ceramic with an intact and a fractured
// strength surface normalized by the Hugoniot elastic limit, damage that
// blends between them, a polynomial pressure law of its own and bulking
// pressure from the elastic energy that damage releases.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/mat_jh_ceramic_point.h"
#include "materials/material_fields.h"

namespace jh_ceramic {

// Parameter slots: mat_jh_ceramic_point.h.

// The history words of a point.
struct History {
  double& ep;             // plastic strain
  double& bulking;        // bulking pressure
  double& filtered;       // filtered equivalent stress
  double& damage;
  double& volume_ratio;   // V0/V of the last step
  explicit History(double* his)
      : ep(his[0]), bulking(his[1]), filtered(his[2]), damage(his[3]), volume_ratio(his[4]) {}
};

// The fields of *MAT_JH_CERAMIC (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {g, 1, 3, "G", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "shear modulus", ""},
    {a, 2, 9, "A", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "intact strength coefficient", "A"},
    {b, 2, 10, "B", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fractured strength coefficient", "B"},
    {c, 2, 11, "C", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "strain-rate coefficient", "C"},
    {m, 2, 12, "m", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fractured strength exponent", "m"},
    {n, 2, 13, "n", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "intact strength exponent", "n"},
    {eps0, 2, 14, "eps0", unit_kind::rate, FieldDefault::reference_rate, 0.0, "1 per second, in the deck's unit system", FieldCheck::none, "more than 0",
     "reference strain rate", "eps0"},
    {t, 2, 15, "T", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "largest tensile hydrostatic pressure", "T"},
    {sfmax, 2, 16, "sfmax", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "reported; not used by the model", "sfmax"},
    {hel, 3, 17, "hel", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::positive, "more than 0",
     "Hugoniot elastic limit", "hel"},
    {phel, 3, 18, "phel", unit_kind::stress, FieldDefault::none, 0.0, "0: computed", FieldCheck::none, "",
     "pressure at the Hugoniot elastic limit", "phel"},
    {beta, 3, 19, "beta", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 1",
     "share of the released elastic energy that becomes bulking pressure", "beta"},
    {d1, 3, 20, "D1", unit_kind::none, FieldDefault::constant, 1e-10, "1e-10", FieldCheck::none, "",
     "damage constant", "D1"},
    {d2, 3, 21, "D2", unit_kind::none, FieldDefault::none, 0.0, "0: the fracture strain is D1", FieldCheck::none, "",
     "damage exponent", "D2"},
    {k1, 3, 22, "K1", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "first coefficient of the pressure (also the bulk modulus)", "K1"},
    {k2, 3, 23, "K2", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "second coefficient", "K2"},
    {k3, 3, 24, "K3", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "third coefficient", "K3"},
    {erode, 4, 25, "erode", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0, 1, 2",
     "1 also fails the point at full damage; 2 or more keeps the intact strength (no "
     "softening to the fractured one)",
     "erode"},
    {y, 4, 26, "Y", unit_kind::as_written(unit_kind::rate), FieldDefault::none, 0.0, "0 (no filter)", FieldCheck::none, "",
     "rate constant of the filter of the equivalent stress", "Y"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace jh_ceramic

// Sets the element's fail flag to 1 when a point fails (erode 1).
void mat_jh_ceramic(const double* deps, double* sig, int32_t& fail, double* his,
                    const double* prm, double vol, double vol0, double& k2, int32_t elem,
                    int32_t ip);
void init_mat_jh_ceramic(double* prm, double* his);

// The pressure at the Hugoniot elastic limit found by the scan over the
// volumetric strain (material report).
double jh_ceramic_hel_pressure(double hel, double k1, double k2, double k3, double g);
