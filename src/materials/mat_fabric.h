// Material type 44 (*MAT_FABRIC): a textile of up to four fibre families in
// the plane of the first two material axes, embedded in an elastic-perfectly
// plastic matrix with a non-linear compaction pressure. Each fibre carries a
// stress from its logarithmic strain (a quadratic toe up to the locking
// strain, linear beyond) and loses stiffness by a damage value growing
// between two failure strains scaled by strain rate and pressure; the
// dissipated energy is accumulated. An optional viscous stress acts on the
// deviatoric strain rate.
#pragma once

#include <cstdint>

#include "materials/mat_fabric_point.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace fabric {

// Parameter slots and history words: mat_fabric_point.h.

// The history words of a point.
struct History {
  double& ep;           // matrix plastic strain
  double& dissipated;   // dissipated energy
  double& damage;       // largest family damage
  double* normal;       // 3 words: the fabric normal
  double* deviator;     // 6 words: the matrix deviator
  double* family_damage;  // 4 words
  double* directions;   // 12 words: the family directions (the axis matrix before set-up)
  double* viscous;      // 6 words: the viscous stress
  double* last_strain;  // 4 words: the family log strain of the last step
  explicit History(double* his)
      : ep(his[0]), dissipated(his[1]), damage(his[2]), normal(his + 3), deviator(his + 6),
        family_damage(his + 12), directions(his + 16), viscous(his + 28), last_strain(his + 34) {}
};

// The fields of *MAT_FABRIC (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's modulus of the matrix", "Young's modulus"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "-1 to 0.5",
     "Poisson's ratio of the matrix", "Poisson's ratio"},
    {e_f, 2, 9, "E_f", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fibre modulus", "E_f"},
    {eps_l, 2, 10, "eps_l", unit_kind::strain, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "locking strain: the end of the quadratic toe of the fibre law", "eps_l"},
    {eps_f0, 2, 11, "eps_f0", unit_kind::strain, FieldDefault::constant, 1e20, "1e20", FieldCheck::none, "at least eps_l",
     "fibre strain at the start of damage", "eps_f0"},
    {eps_f1, 2, 12, "eps_f1", unit_kind::strain, FieldDefault::constant, 1e20, "1e20", FieldCheck::none, "at least eps_f0",
     "fibre strain at the end of damage", "eps_f1"},
    {eps_erode, 2, 13, "eps_erode", unit_kind::strain, FieldDefault::constant, 1e20, "1e20", FieldCheck::none, "",
     "fibre strain above which a fully damaged point counts as failed", "eps_erode"},
    {sig_y, 2, 14, "sig_y", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "matrix yield stress", "sig_y"},
    {comp_c, 2, 15, "comp c", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "coefficient of the compaction pressure", ""},
    {comp_n, 2, 16, "comp n", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "exponent of the compaction pressure", ""},
    {angle1, 3, 17, "ang_1", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of fibre family 1 in the plane of axes 1 and 2", "ang_1"},
    {angle1 + 1, 3, 18, "ang_2", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of fibre family 2 in the plane of axes 1 and 2", "ang_2"},
    {angle1 + 2, 3, 19, "ang_3", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of fibre family 3 in the plane of axes 1 and 2", "ang_3"},
    {angle1 + 3, 3, 20, "ang_4", unit_kind::angle, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "angle of fibre family 4 in the plane of axes 1 and 2", "ang_4"},
    {fraction1, 3, 21, "vf_1", unit_kind::none, FieldDefault::none, 0.0, "0 (family absent)", FieldCheck::none, "0 to 1",
     "volume fraction of fibre family 1", "vf_1"},
    {fraction1 + 1, 3, 22, "vf_2", unit_kind::none, FieldDefault::none, 0.0, "0 (family absent)", FieldCheck::none, "0 to 1",
     "volume fraction of fibre family 2", "vf_2"},
    {fraction1 + 2, 3, 23, "vf_3", unit_kind::none, FieldDefault::none, 0.0, "0 (family absent)", FieldCheck::none, "0 to 1",
     "volume fraction of fibre family 3", "vf_3"},
    {fraction1 + 3, 3, 24, "vf_4", unit_kind::none, FieldDefault::none, 0.0, "0 (family absent)", FieldCheck::none, "0 to 1",
     "volume fraction of fibre family 4", "vf_4"},
    {c, 4, 25, "c", unit_kind::viscosity, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "viscous coefficient", "c"},
    {xi, 4, 26, "xi", unit_kind::none, FieldDefault::none, 0.0, "0 (no compression)", FieldCheck::none, "0, or above 0 without eps_l",
     "compressive fibre stiffness factor", "xi"},
    {rate_exponent, 4, 27, "rate exponent", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "exponent of the strain-rate factor", "c"},
    {eps_0, 4, 28, "eps_0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "reference strain rate", "eps_0"},
    {p_exponent, 4, 29, "p exponent", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "exponent of the pressure factor", ""},
    {p_reference, 4, 30, "p reference", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "reference pressure of the pressure factor", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace fabric

// One integration point: the stress is replaced; a point whose active
// families are all fully damaged and stretched beyond eps_erode adds 1 to
// nfail. Every family with a volume fraction other than 0 carries fibre
// stress, wherever it stands among the four.
void mat_fabric(const double* eps, const double* deps, double* sig, double* his, double vol,
                const double* prm, const double* umat, int32_t& nfail);

// Set-up of one point: family directions and the fabric normal from the axes
// (global axes when none were given), the number of families; s1, s2, s3 the
// element's shear and bulk stiffness and viscous number.
void init_mat_fabric(double* prm, double* his, double& s1, double& s2, double& s3);

// Fibre stress S and energy W of a family of stiffness ek at log strain e.
void fabric_fibre_stress(double ek, double e, double locking, double xi, double& s, double& w);
