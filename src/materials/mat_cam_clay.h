// Material type 49 (*MAT_MCC): modified Cam clay. A bulk modulus from the
// swelling index and the void ratio, an elliptical yield surface whose size
// (the preconsolidation pressure) hardens with plastic compaction, no
// tensile pressure, and a void ratio that follows the volume change.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"

namespace cam_clay {

// Parameter slots (1 density; 3 Poisson's ratio, copied there by the report;
// 43 and 44 the shear and bulk modulus at K_min).
// The deck's Poisson's ratio; after the set-up Young's modulus at K_min.
inline constexpr int32_t deck_nu = 2;
inline constexpr int32_t m = 7;       // slope of the critical state line
inline constexpr int32_t lambda = 8;  // compression index
inline constexpr int32_t kappa = 9;   // swelling index
inline constexpr int32_t e0 = 10;     // initial void ratio
inline constexpr int32_t k_min = 11;  // smallest bulk modulus
inline constexpr int32_t cp = 12;     // initial preconsolidation pressure

// The history words of a point.
struct History {
  double& ep;               // deviatoric plastic strain
  double& step_compaction;  // plastic volumetric strain of the last step
  double& compaction;       // accumulated plastic compaction
  double& yield;            // yield stress in q
  double& tension;          // 1 once the pressure reached 0
  double& pc;               // preconsolidation pressure
  double& void_ratio;       // void ratio
  double& von_mises;        // von Mises stress
  double& pressure;         // pressure
  explicit History(double* his)
      : ep(his[0]),
        step_compaction(his[1]),
        compaction(his[2]),
        yield(his[3]),
        tension(his[4]),
        pc(his[5]),
        void_ratio(his[6]),
        von_mises(his[7]),
        pressure(his[8]) {}
};

// The fields of *MAT_MCC (the columns are those of MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "mass density", ""},
    {deck_nu, 1, 3, "nu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "-1 to 0.5", "Poisson's ratio", ""},
    {m, 2, 9, "M", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "slope of the critical state line", "M"},
    {lambda, 2, 10, "lambda", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none,
     "more than 0", "compression index", "l"},
    {kappa, 2, 11, "kappa", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::positive,
     "more than 0", "swelling index", "k"},
    {e0, 2, 12, "e0", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "initial void ratio", "e0"},
    {k_min, 2, 13, "K_min", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::positive,
     "more than 0", "smallest bulk modulus", "K_min"},
    {cp, 2, 14, "cp", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "initial preconsolidation pressure", "cp"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace cam_clay

// Passes of the projection onto the ellipse.
inline constexpr int32_t cam_clay_max_passes = 10;

// k1 and k2 are raised to the point's current G and K.
void mat_mcc(const double* eps, const double* deps, double* sig, double* his, const double* prm,
             double& k1, double& k2);

// The moduli of the point's initial stress are raised into s1 (G) and s2 (K);
// slots 2, 43 and 44 take the values at K_min, the same for every point.
void init_mat_mcc(double* prm, const double* sig, double* his, double& s1, double& s2);
