// Material type 25 (*MAT_ORTHOTROPIC_2): an isotropic elastic-plastic matrix
// with one family of elastic fibres, mixed by the fibre volume fraction. The
// matrix hardens along a yield curve, gathers a ductile damage from the
// plastic work of its largest principal stress and loses its shear stresses
// at full damage; the fibre carries Ef (stretch - 1) and fails for good
// above its failure stress.
#pragma once

#include <cstdint>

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
