// Material type 6 (*MAT_FORMING): forming plasticity whose yield surface
// becomes anisotropic with the accumulated plastic strain tensor (the
// texture). Each step the stress and back stress are turned into the
// principal frame of the texture, where a weighted equivalent stress is the
// yield function; hardening from a curve with a kinematic fraction; damage
// above a threshold adds further anisotropy.
#pragma once

#include <cstdint>

namespace forming {

// Parameter slots (1 to 5: density, E, nu, damage and thermal property).
inline constexpr int32_t curve = 7;           // yield stress curve over the plastic strain
inline constexpr int32_t xi = 8;              // share of kinematic hardening
inline constexpr int32_t a0 = 9;              // growth of the shear weight with the texture
inline constexpr int32_t a1 = 10;             // strength of the normal-weight anisotropy
inline constexpr int32_t damage_start = 11;   // damage at which damage anisotropy begins
inline constexpr int32_t damage_factor = 12;  // stress factor of the damage anisotropy
inline constexpr int32_t texture = 15;        // 3 slots: initial texture e11, e22, e33
inline constexpr int32_t back = 18;           // 3 slots: initial back stress s11, s22, s33

// The history words of a point.
struct History {
  double& ep;           // plastic strain
  double* texture;      // 6 words: texture tensor
  double* back;         // 6 words: back stress
  double& yield;        // yield stress
  double& damage;       // damage
  double& damage2;      // second damage variable
  double& temperature;  // temperature
  double& abscissa;     // abscissa of the hardening curve
  double* axes;         // 9 words: initial material axes (3x3, column order)
  explicit History(double* his)
      : ep(his[0]),
        texture(his + 1),
        back(his + 7),
        yield(his[13]),
        damage(his[14]),
        damage2(his[15]),
        temperature(his[16]),
        abscissa(his[17]),
        axes(his + 18) {}
};

}  // namespace forming

// Passes after which the return keeps its last state.
inline constexpr int32_t forming_max_passes = 100;

// The six weights (normals, then shears 12, 23, 13) of the weighted
// equivalent in the principal frame of a texture with principal values l,
// with damage d.
void forming_weights(const double* prm, const double l[3], double d, double w[6]);

// The last return's pass count (for tests).
inline thread_local int32_t forming_last_passes = 0;

void mat_forming(const double* eps, const double* deps, double* sig, int32_t& nfail, double* his,
                 const double* prm);
void init_mat_forming(double* prm, double* sig, double* his);
