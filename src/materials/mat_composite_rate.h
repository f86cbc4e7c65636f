// Material types 36 (*MAT_COMPOSITE, unidirectional) and 37
// (*MAT_COMPOSITE_WOVEN, two fibre directions a and b): orthotropic elastic
// composites in material axes whose moduli and strengths grow with the
// logarithm of the strain rate, whose stiffness is degraded by damage
// variables driven by failure functions of the effective strains, and whose
// elements fail by a strain limit on fully damaged fibres or by relative
// volume limits.
//
// History: the words of composite::History (composite_common.h); thresholds
// 1 to 6 (type 37) or 1 to 5 (type 36); the stiffness C11, C22, C33, C12,
// C23, C13.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace composite_rate {

// Parameter slots (1 density).
inline constexpr int32_t ea = 2, eb = 3, ec = 4;        // Young's moduli along a, b, c
inline constexpr int32_t nuba = 7, nuca = 8, nucb = 9;  // Poisson's ratios
inline constexpr int32_t gab = 10, gbc = 11, gca = 12;  // shear moduli
// Strengths: tension and compression along a and b, through-thickness
// crush, fibre shear, in-plane shear, residual fibre compression.
inline constexpr int32_t sat = 13, sac = 14, sbt = 15, sbc = 16, sfc = 17, sfs = 18, sab = 19,
                         sffc = 20;
inline constexpr int32_t elim = 21;  // effective strain limit for element failure
inline constexpr int32_t omax = 22;  // largest value of every damage variable
inline constexpr int32_t erch = 23;  // smallest relative volume
inline constexpr int32_t eexp = 24;  // largest relative volume
inline constexpr int32_t cral = 25;  // rate coefficient of the strengths
inline constexpr int32_t eref = 26;  // reference strain rate
inline constexpr int32_t am1 = 27, am2 = 28, am3 = 29, am4 = 30;  // damage exponents
// Rate coefficients of Ea and Eb, of the shear moduli and of Ec.
inline constexpr int32_t cra2 = 31, cra3 = 32, cra4 = 33;
inline constexpr int32_t phic = 34;   // friction angle (degrees; type 36)
inline constexpr int32_t erode = 35;  // 1 erodes failed elements; 2 or more keeps them

// The fields of *MAT_COMPOSITE (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {ea, 1, 3, "Ea", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's moduli along a, b, c", "Ea"},
    {eb, 1, 4, "Eb", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's moduli along a, b, c", "Eb"},
    {ec, 1, 5, "Ec", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "Young's moduli along a, b, c", "Ec"},
    {nuba, 2, 9, "nuba", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio ba", "nuba"},
    {nuca, 2, 10, "nuca", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio ca", "nuca"},
    {nucb, 2, 11, "nucb", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "Poisson's ratio cb", "nucb"},
    {gab, 2, 12, "Gab", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "shear modulus ab", "Gab"},
    {gbc, 2, 13, "Gbc", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "shear modulus bc", "Gbc"},
    {gca, 2, 14, "Gca", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "shear modulus ca", "Gca"},
    {sat, 2, 15, "Sat", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "tensile strength along a", "Sat"},
    {sac, 2, 16, "Sac", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "compressive strength along a", "Sac"},
    {sbt, 3, 17, "Sbt", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "tensile strength along b", "Sbt"},
    {sbc, 3, 18, "Sbc", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "compressive strength along b", "Sbc"},
    {sfc, 3, 19, "Sfc", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "through-thickness crush strength", "Sfc"},
    {sfs, 3, 20, "Sfs", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "fibre shear strength", "Sfs"},
    {sab, 3, 21, "S_ab", unit_kind::none, FieldDefault::constant, 1e20, "1e20 (no limit)",
     FieldCheck::none, "", "in-plane shear strength", "S_ab"},
    {sffc, 3, 22, "Sffc", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "residual fibre compressive strength", "Sffc"},
    {elim, 3, 23, "elim", unit_kind::strain, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "effective strain limit for element failure", "elim"},
    {omax, 3, 24, "omax", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "0 to 1",
     "largest value of every damage variable", "omax"},
    {erch, 4, 25, "erch", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "smallest relative volume", "erch"},
    {eexp, 4, 26, "eexp", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "largest relative volume", "eexp"},
    {cral, 4, 27, "cral", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "rate coefficient of the strengths", "cral"},
    {eref, 4, 28, "eref", unit_kind::none, FieldDefault::reference_rate, 0.0,
     "1 per second, in the deck's unit system", FieldCheck::none, "more than 0",
     "reference strain rate", "eref"},
    {am1, 4, 29, "am1", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponents of the damage functions", "am1"},
    {am2, 4, 30, "am2", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponents of the damage functions", "am2"},
    {am3, 4, 31, "am3", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponents of the damage functions", "am3"},
    {am4, 4, 32, "am4", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "exponents of the damage functions", "am4"},
    {cra2, 5, 33, "cra2", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "rate coefficient of Ea and Eb", "cra2"},
    {cra3, 5, 34, "cra3", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "rate coefficient of the shear moduli", "cra3"},
    {cra4, 5, 35, "cra4", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "rate coefficient of Ec", "cra4"},
    {phic, 5, 36, "phic", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "",
     "friction angle (degrees)", "phic"},
    {erode, 5, 37, "erode", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none,
     "0, 1, 2 or more", "1 erodes failed elements; 2 or more keeps them", "erode"},
};
inline constexpr MaterialFieldTable fields = field_rows;

// The fields of *MAT_COMPOSITE_WOVEN: those of *MAT_COMPOSITE but the
// friction angle.
inline constexpr auto woven_field_rows = [] {
  std::array<MaterialField, std::size(field_rows) - 1> rows{};
  size_t n = 0;
  for (const MaterialField& row : field_rows)
    if (row.slot != phic) rows[n++] = row;
  return rows;
}();
inline constexpr MaterialFieldTable woven_fields = woven_field_rows;

}  // namespace composite_rate

// One integration point of type 36 or 37: the stress is replaced; fail is
// set to 1 on element failure unless erode is 2 or more.
void mat_composite(const double* eps, const double* deps, double* sig, int32_t& fail,
                   double* his, const double* prm, double vol, double vol0);
void mat_composite_woven(const double* eps, const double* deps, double* sig, int32_t& fail,
                         double* his, const double* prm, double vol, double vol0);

// Set-up of one point (both types): the element's shear and bulk stiffness
// s1, s2, the thresholds and the undamaged stiffness; strengths of 0 mean no
// limit. A stiffness that is not positive stops the run.
void init_mat_composite(double* prm, double* his, double& s1, double& s2);
