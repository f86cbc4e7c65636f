// Material type 40 (*MAT_BERGSTROM_BOYCE): rubber of two networks in
// parallel and a bulk response. Network A is an eight-chain hyperelastic
// network with a locking stretch and a stretch-driven softening; network B
// is viscous, its stress following an equivalent rate of a filtered
// deviatoric strain rate through one of two flow laws; the pressure comes
// from the volumetric strain. A damage value grows from the largest
// principal viscous stress above the pressure.
#pragma once

#include <cstdint>

#include "materials/material_common.h"
#include "materials/material_fields.h"
#include "materials/mat_eight_chain_point.h"

namespace bergstrom_boyce {

// The history words of a point (the layout of the point update's words).
struct History {
  double& soft;            // softening s
  double& damage;          // D
  double& chain;           // chain stretch of the last step
  double& viscous_strain;  // accumulated viscous strain
  double& energy;          // energy measure times volume
  double* rate;            // 6 words: the filtered deviatoric strain rate (engineering shears)
  explicit History(double* his)
      : soft(his[his_soft]), damage(his[his_damage]), chain(his[his_chain]), viscous_strain(his[his_viscous]),
        energy(his[his_energy]), rate(his + his_rate) {}
};

// The fields of *MAT_BERGSTROM_BOYCE (the columns are those of
// MaterialField).
inline constexpr MaterialField field_rows[] = {
    {slot_density, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "mass density", ""},
    {bulk, 1, 3, "K", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "bulk modulus: reported and checked for plausibility; the model takes its moduli "
     "from mu (E = 3 mu, nu = 0.49)",
     "bulk"},
    {mu, 2, 9, "mu", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
     "shear modulus of network A", "mu"},
    {lam_lock, 2, 10, "lam_lock", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 1",
     "locking stretch of the chains", "lam_lock"},
    {a0, 2, 11, "a0", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "rate of the softening variable", "a0"},
    {a1, 2, 12, "a1", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "exponent of the softening variable", "a1"},
    {vf_max, 2, 13, "vf_max", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0 to 1",
     "largest softening", "vf_max"},
    {gamma0, 2, 14, "gamma0", unit_kind::rate, FieldDefault::none, 0.0, "0 (no viscous network)", FieldCheck::none, "",
     "reference rate of the flow laws", "gamma0"},
    {xi, 2, 15, "xi", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "offset of the stretch term of the second flow law", "xi"},
    {b, 2, 16, "B", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "exponent of the stretch term", "B"},
    {tau0, 3, 17, "tau0", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "flow stress of the second law: tau0 + Q (1 - exp(-C x viscous strain))", "tau0"},
    {q, 3, 18, "Q", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "its saturation term", "Q"},
    {c, 3, 19, "C", unit_kind::stress, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "its rate of saturation", "C"},
    {m, 3, 20, "m", unit_kind::none, FieldDefault::none, 0.0, "0 (second law off)", FieldCheck::none, "",
     "rate exponent of the second flow law", "m"},
    {cdec, 3, 21, "cdec", unit_kind::time, FieldDefault::none, 0.0, "0 (unfiltered)", FieldCheck::none, "",
     "decay time of the rate filter", "cdec"},
    {beta, 3, 22, "beta", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "reported only", "beta"},
    {wc, 3, 23, "Wc", unit_kind::stress, FieldDefault::none, 0.0, "0 (no damage)", FieldCheck::none, "",
     "damage energy", "Wc"},
    {erode, 3, 24, "erode", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "0, 1, 2",
     "1: fully damaged points count as failed; 2 or more keeps the full response", "erode"},
    {b0, 4, 25, "b0", unit_kind::stress, FieldDefault::none, 0.0, "0 (first law off)", FieldCheck::none, "",
     "first flow law: its stress scale", "b0"},
    {b1, 4, 26, "b1", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "first flow law: the exponent of its stretch term", "b1"},
    {b2, 4, 27, "b2", unit_kind::none, FieldDefault::none, 0.0, "0", FieldCheck::none, "",
     "first flow law: the exponent of its rate term", "b2"},
};
inline constexpr MaterialFieldTable fields = field_rows;

}  // namespace bergstrom_boyce

// Inverse Langevin approximation: 100 at and beyond |y| = 1.
double inverse_langevin(double y);

// One integration point (bergstrom_boyce::point_update): the stress is
// replaced; k4 is raised to the rate filter factor; a fully damaged point
// under erode 1 adds 1 to nfail.
void mat_bergstrom_boyce(const double* eps, const double* deps, double* sig, const double* fmat,
                         double* his, const double* prm, double vol, double& k4, int32_t& nfail);

// Set-up of one point: b_ref and W0 into the parameters, history 3 = 1;
// s1 = 20 G, s2 = K, s3 = max(tau0, b0) / sqrt(2 density max(slot 2, K)).
void init_mat_bergstrom_boyce(double* prm, double* his, double& s1, double& s2, double& s3);
