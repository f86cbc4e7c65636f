// Material type 23 (*MAT_COMPOSITE_DAMAGE): an orthotropic elastic solid for
// fibre composites whose stiffness is reduced by damage variables driven by
// five failure functions of the total strain in material axes (fibre tension
// and shear, fibre compression, matrix tension and shear, matrix
// compression, through-thickness crush). No rate dependence. The axes come
// from the element geometry at set-up.
#pragma once

#include <cstdint>

#include "materials/composite_common.h"
#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace comp_damage {

// Parameter slots (1 density).
inline constexpr int32_t e11 = 2, e22 = 3, e33 = 4;     // Young's moduli along the axes
inline constexpr int32_t nu21 = 5, nu31 = 6, nu32 = 7;  // Poisson's ratios
inline constexpr int32_t g12 = 8, g23 = 9, g13 = 10;    // shear moduli
inline constexpr int32_t bmod = 11, smod = 12;          // reported only
// Strengths: fibre, matrix and through-thickness tension and compression,
// fibre shear, and the shear strengths 12, 23 and 31.
inline constexpr int32_t xt = 13, xc = 14, yt = 15, yc = 16, zt = 17, zc = 18, sfs = 19, s12 = 20,
                         s23 = 21, s31 = 22;
inline constexpr int32_t sffc = 23;             // residual fibre compressive strength
inline constexpr int32_t phic = 24;             // friction angle (degrees)
inline constexpr int32_t elim = 25;             // fibre strain limit for element failure
inline constexpr int32_t sdel = 26;             // not used by the model
inline constexpr int32_t omax = 27;             // largest value of every damage variable
inline constexpr int32_t ecrh = 28;             // smallest relative volume
inline constexpr int32_t eexp = 29;             // largest relative volume
inline constexpr int32_t crat = 30, eref = 31;  // not used by the model
inline constexpr int32_t am1 = 32, am2 = 33, am3 = 34, am4 = 35;  // damage exponents
inline constexpr int32_t cra2 = 36, cra3 = 37, cra4 = 38;         // not used by the model
inline constexpr int32_t erode = 39;  // 1 erodes failed elements; 2 or more keeps them
inline constexpr int32_t x0 = 50;     // 3 slots: reference point of the material axes
inline constexpr int32_t xn = 53;     // 3 slots: fibre direction a
inline constexpr int32_t alpha = 56;  // in-plane angle (degrees)

// The history words of a point: the shared ones (thresholds 1, 2, 3, 5 and
// 6 of fibre tension, matrix tension, fibre compression, crush and matrix
// compression; the set-up stores the stiffness C11, C22, C33, C12, C13, C23,
// the update C11, C22, C33, C12, C23, C13) and the undamaged stiffness.
struct History : composite::History {
  double& undamaged_c11;
  double& undamaged_c22;
  double& undamaged_c33;
  explicit History(double* his)
      : composite::History(his),
        undamaged_c11(his[53]),
        undamaged_c22(his[55]),
        undamaged_c33(his[56]) {}
};

// The fields of *MAT_COMPOSITE_DAMAGE (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {e11, 1, 3, "e11", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "Young's modulus along axis 1", "e11"},
    {e22, 1, 4, "e22", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "along axis 2", "e22"},
    {e33, 1, 5, "e33", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "along axis 3", "e33"},
    {nu21, 1, 6, "nu21", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio 21", "nu21"},
    {nu31, 1, 7, "nu31", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio 31", "nu31"},
    {nu32, 2, 9, "nu32", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio 32", "nu32"},
    {g12, 2, 10, "g12", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "shear modulus 12", "g12"},
    {g23, 2, 11, "g23", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "shear modulus 23", "g23"},
    {g13, 2, 12, "g13", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "shear modulus 13", "g13"},
    {bmod, 2, 13, "bmod", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "bulk modulus (reported; not used by the model)", "bmod"},
    {smod, 2, 14, "smod", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "shear modulus (reported; not used by the model)", "smod"},
    {xt, 2, 15, "xt", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "fibre tensile strength", "xt"},
    {xc, 2, 16, "xc", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "fibre compressive strength", "xc"},
    {yt, 3, 17, "yt", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "matrix tensile strength", "yt"},
    {yc, 3, 18, "yc", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "matrix compressive strength", "yc"},
    {zt, 3, 19, "zt", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "through-thickness tensile strength", "zt"},
    {zc, 3, 20, "zc", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "through-thickness crush strength", "zc"},
    {sfs, 3, 21, "sfs", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "fibre shear strength", "sfs"},
    {s12, 3, 22, "s12", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "shear strength 12", "s12"},
    {s23, 3, 23, "s23", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "shear strength 23", "s23"},
    {s31, 3, 24, "s31", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "shear strength 31 (not used by the model)", "s31"},
    {sffc, 4, 25, "sffc", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "residual fibre compressive strength", "sffc"},
    {phic, 4, 26, "phic", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "friction angle (degrees)", "phic"},
    {elim, 4, 27, "elim", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fibre strain limit for element failure", "elim"},
    {sdel, 4, 28, "sdel", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "not used by the model", "sdel"},
    {omax, 4, 29, "omax", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "largest value of every damage variable", "omax"},
    {ecrh, 4, 30, "ecrh", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "smallest relative volume", "ecrh"},
    {eexp, 4, 31, "eexp", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "largest relative volume", "eexp"},
    {crat, 4, 32, "crat", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "not used by the model", "crat"},
    {eref, 5, 33, "eref", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "not used by the model", "eref"},
    {am1, 5, 34, "am1", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponents of the damage functions", "am1"},
    {am2, 5, 35, "am2", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponents of the damage functions", "am2"},
    {am3, 5, 36, "am3", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponents of the damage functions", "am3"},
    {am4, 5, 37, "am4", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponents of the damage functions", "am4"},
    {cra2, 5, 38, "cra2", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "not used by the model", "cra2"},
    {cra3, 5, 39, "cra3", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "not used by the model", "cra3"},
    {cra4, 5, 40, "cra4", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "not used by the model", "cra4"},
    {erode, 6, 41, "erode", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0, 1, 2 or more", "1 erodes failed elements; 2 or more keeps them", "erode"},
    {x0, 7, 52, "x0(1)", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "reference point of the material axes", "x0(1)"},
    {x0 + 1, 7, 53, "x0(2)", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "reference point of the material axes", "x0(2)"},
    {x0 + 2, 7, 54, "x0(3)", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "reference point of the material axes", "x0(3)"},
    {xn, 7, 55, "xn(1)", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fibre direction a", "xn(1)"},
    {xn + 1, 7, 56, "xn(2)", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fibre direction a", "xn(2)"},
    {xn + 2, 8, 57, "xn(3)", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "fibre direction a", "xn(3)"},
    {alpha, 8, 58, "alpha", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "in-plane angle (degrees)", "alpha"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace comp_damage

// One integration point: the stress is replaced; fail is set to 1 on
// element failure unless erode is 2 or more.
void mat_composite_damage(const double* eps, double* sig, int32_t& fail, double* his,
                          const double* prm, double vol, double vol0);

// Set-up of one point: strengths of 0 mean no limit; the axes (largest face
// of a hexahedron, else from the direction alone), the undamaged stiffness
// and the thresholds. A stiffness that is not positive stops the run.
void init_mat_composite_damage(double* prm, double* his, const double* node_coord, int32_t elem,
                               int32_t fam);
