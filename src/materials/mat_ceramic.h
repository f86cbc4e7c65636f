// Material type 31 (*MAT_CERAMIC): ceramic with a polynomial pressure law of
// its own, a pressure-dependent strength that degrades from the intact to the
// failed surface with the plastic strain, dilatancy that adds bulking
// pressure, and a tensile spall damage from the brittle damage model.
#pragma once

#include <cstdint>

#include "materials/mat_ceramic_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace ceramic {

// Parameter slots: mat_ceramic_point.h.

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double& dilatant;     // dilatant volumetric strain
  double& auxiliary;    // auxiliary value of the damage model
  double& degradation;  // strength degradation
  double& spall;        // spall damage
  double& damage;       // the damage shown: the larger of the two
  explicit History(double* his)
      : ep(his[0]), dilatant(his[1]), auxiliary(his[2]), degradation(his[3]), spall(his[4]),
        damage(his[5]) {}
};

// The fields of *MAT_CERAMIC (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {g, 1, 3, "G", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "shear modulus", ""},
    {a0, 2, 9, "A0", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "cohesion of the intact material", "A0"},
    {b0, 2, 10, "B0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "pressure slope of the intact material", "B0"},
    {af, 2, 11, "Af", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "cohesion of the failed material", "Af"},
    {bf, 2, 12, "Bf", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "pressure slope of the failed material", "Bf"},
    {eps_fail, 2, 13, "eps_fail", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::positive, "more than 0",
     "plastic strain at full failure", "eps_fail"},
    {sig_spall, 2, 14, "sig_spall", unit_kind::toughness, FieldDefault::none, 0.0, "A0 / 2", FieldCheck::none, "",
     "spall strength", "sig_spall"},
    {t_spall, 2, 15, "t_spall", unit_kind::time, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "spall time constant (of the brittle damage)", "t_spall"},
    {alpha_spall, 2, 16, "alpha_spall", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "spall growth exponent", "alpha_spall"},
    {k1, 3, 17, "K1", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "first coefficient of the pressure (also the bulk modulus)", "K1"},
    {k2, 3, 18, "K2", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "second coefficient", "K2"},
    {k3, 3, 19, "K3", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "third coefficient", "K3"},
    {beta, 3, 20, "beta", unit_kind::none, FieldDefault::constant, 1.0, "1", FieldCheck::none, "",
     "dilatancy factor", "beta"},
    {kc, 3, 21, "Kc", unit_kind::none, FieldDefault::constant, 1e20, "1e20", FieldCheck::none, "",
     "fracture toughness of the spall", "Kc"},
    {sig0_max, 3, 22, "sig0_max", unit_kind::none, FieldDefault::constant, 1e20, "1e20", FieldCheck::none, "",
     "strength cap of the intact material", "sig0_max"},
    {sigf_max, 3, 23, "sigf_max", unit_kind::none, FieldDefault::constant, 1e20, "1e20", FieldCheck::none, "",
     "strength cap of the failed material", "sigf_max"},
    {dilatancy_limit, 3, 24, "dilatancy limit", unit_kind::strain, FieldDefault::none, 0.0, "max(eps_fail, 0.1)", FieldCheck::none, "",
     "largest dilatant volumetric strain", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace ceramic

void mat_ceramic(const double* eps, const double* deps, double* sig, double* his, const double* prm,
                 double vol, double vol0, double& k2);

// Defaults of the dilatancy factor and the dilatant strain limit.
void init_mat_ceramic(double* prm);
