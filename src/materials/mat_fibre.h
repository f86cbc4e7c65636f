// Material type 25 (*MAT_ORTHOTROPIC_2): an isotropic elastic-plastic matrix
// with one family of elastic fibres, mixed by the fibre volume fraction. The
// matrix hardens along a yield curve, gathers a ductile damage from the
// plastic work of its largest principal stress and loses its shear stresses
// at full damage; the fibre carries Ef (stretch - 1) and fails for good
// above its failure stress.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace fibre {

// Parameter slots (1 to 3: density, the matrix's E and nu; 43 and 44 the
// matrix's G and K).
inline constexpr int32_t ef = 4;          // Young's modulus of the fibre
inline constexpr int32_t x0 = 7;          // 3 slots: reference point of the fibre direction
inline constexpr int32_t direction = 10;  // 3 slots: fibre direction a
inline constexpr int32_t alpha = 13;      // in-plane fibre angle (degrees)
inline constexpr int32_t curve = 15;      // matrix yield curve (record index after the report)
inline constexpr int32_t eta = 16;        // fibre volume fraction
inline constexpr int32_t c = 17;          // reported only
inline constexpr int32_t wc = 18;         // critical plastic work of the matrix damage
inline constexpr int32_t sig_fail = 19;   // fibre failure stress
inline constexpr int32_t erode = 20;      // 1: a fully damaged matrix point counts as failed

// The history words of a point.
struct History {
  double& ep;            // matrix plastic strain
  double& damage;        // matrix damage
  double& fibre_failed;  // 1 once the fibre failed
  double* direction;     // 3 words: reference fibre direction
  double* matrix;        // 6 words: matrix stress
  explicit History(double* his)
      : ep(his[0]), damage(his[1]), fibre_failed(his[2]), direction(his + 3), matrix(his + 6) {}
};

// The fields of *MAT_ORTHOTROPIC_2 (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {slot_youngs_modulus, 1, 3, "E", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "Young's modulus of the matrix", "Young's modulus (matrix)"},
    {slot_poissons_ratio, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "",
     FieldCheck::none, "-1 to 0.5", "Poisson's ratio of the matrix", "Poisson's ratio (matrix)"},
    {ef, 1, 5, "Ef", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Young's modulus of the fibre", "Young's modulus (fiber)"},
    {x0, 2, 9, "x0", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "reference point of the fibre direction", "x0"},
    {x0 + 1, 2, 10, "y0", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "reference point of the fibre direction", "y0"},
    {x0 + 2, 2, 11, "z0", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "reference point of the fibre direction", "z0"},
    {direction, 2, 12, "xn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fibre direction a", "xn"},
    {direction + 1, 2, 13, "yn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fibre direction a", "yn"},
    {direction + 2, 2, 14, "zn", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fibre direction a", "zn"},
    {alpha, 2, 15, "alpha", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "in-plane fibre angle (degrees)", "alpha"},
    {curve, 3, 17, "curve", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "a `*CURVE` or `*FUNCTION` ID", "yield stress of the matrix over its plastic strain", ""},
    {eta, 3, 18, "eta", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "fibre volume fraction", "eta"},
    {c, 3, 19, "c", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "reported only", "c"},
    {wc, 3, 20, "Wc", unit_kind::none, FieldDefault::none, 0.0, "0 (no damage)", FieldCheck::none,
     "", "critical plastic work of the matrix damage", "Wc"},
    {sig_fail, 3, 21, "sig_fail", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "", "fibre failure stress", "sig_fail"},
    {erode, 3, 22, "erode", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0 or 1", "1: a fully damaged matrix point counts as failed", ""},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace fibre

// One integration point: the stress is replaced; a fully damaged matrix
// point adds 1 to nfail when erode is not 0.
void mat_orthotropic_2(const double* eps, const double* deps, double* sig, double* his,
                       const double* fmat, int32_t& nfail, const double* prm);

// Set-up of one point: the fibre direction (from the largest face of a
// hexahedron, else the given direction) and the element's shear and bulk
// stiffness values.
void init_mat_orthotropic_2(const double* prm, double* his, double* stiffness,
                            const double* node_coord, int32_t elem, int32_t fam);
