// Material type 30 (*MAT_TISSUE_DISPERSED): hyperelastic soft tissue. A
// nearly incompressible neo-Hookean ground matrix with one or two families of
// collagen fibres dispersed about the fibre axis through a structure tensor;
// the fibres follow an exponential law or a crimped-fibre law that
// straightens at a given stretch. The stress is a total quantity from the
// deformation gradient.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "materials/mat_tissue_point.h"

namespace tissue {

// The history words of a point (T is double or const double).
template <class T>
struct HistoryOf {
  T* axes;       // 9 words: the orthonormal axes a, b, c
  T& weight_a;   // length of the initial a
  T& weight_b;   // length of the initial b
  T& weight_c;   // 1 minus both
  explicit HistoryOf(T* his) : axes(his), weight_a(his[9]), weight_b(his[10]), weight_c(his[11]) {}
};
using History = HistoryOf<double>;
using ConstHistory = HistoryOf<const double>;

// The fields of *MAT_TISSUE_DISPERSED (the columns are those of
// MaterialField). A unit block converts none of them.
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {mu, 1, 3, "mu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "shear modulus of the ground matrix", "Isotropic shear modulus"},
    {zeta, 2, 9, "zeta", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "dispersion of the fibre directions", "zeta"},
    {f, 2, 10, "f", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "share of the dispersion in the plane of axes 1 and 2", "f"},
    {kappa, 2, 11, "kappa", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "bulk parameter of the volumetric response", "kappa"},
    {law, 3, 17, "type", unit_kind::none, FieldDefault::none, 0.0, "0 (exponential)", FieldCheck::none, "1 crimped, other values exponential",
     "fibre law", "Type"},
    {k1, 3, 18, "k1 or v", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponential law: k1; crimped law: the crimp amplitude ratio", "(A/H0)"},
    {k2, 3, 19, "k2 or w0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponential law: k2; crimped law: the crimp ratio", "(B/R0)"},
    {ef, 3, 20, "Ef", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "fibre modulus of the crimped law", "Ef"},
    {families, 3, 21, "fibres", unit_kind::none, FieldDefault::none, 0.0, "1", FieldCheck::none, "1 or 2",
     "number of fibre families", "Number of fibers"},
    {theta, 3, 22, "theta", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "radians",
     "half-angle between the two families", "theta"},
    {stiffness, 3, 23, "stiffness", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 or 1",
     "1: the stiffness estimate of the time step from the fibre laws; other values: from the "
     "full tangent",
     "Stiffness calculation"},
    {texture, 4, 25, "texture", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 or 1",
     "1: dispersion weights from the lengths of the initial direction vectors", "Texture"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace tissue

// One integration point: the stress is replaced; k1 and k2 are raised to the
// point's shear and bulk stiffness estimates.
void mat_tissue_dispersed(double* sig, const double* fmat, const double* umat, const double* his,
                          const double* prm, double& k1, double& k2);

// Set-up of one point: orthonormal axes from the initial directions (global
// axes when one is missing) and the texture weights. Two families without a
// separation angle is a fatal input error of the material command.
void init_mat_tissue_dispersed(double* his, const double* prm);

// The fibre factor g and stiffness Ff of one family at the isochoric fibre
// invariant i4b (exposed for the tests of the crimped law).
void tissue_fibre_law(const double* prm, double i4b, double& g, double& ff);
