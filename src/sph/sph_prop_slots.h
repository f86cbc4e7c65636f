// The slots of a row of the SPH property table (ip_sph_prop): one row of
// single-precision values per particle set, integer codes stored as reals.
// Read by the set-up that fills the rows and by the device kernels that
// take their material values from them.
#pragma once

#include <cstdint>

inline constexpr int32_t sph_prop_width = 52;

// Slots of a property row of ip_sph_prop (0-based, single precision; integer
// codes stored as reals). Slots 18-20, 24-26 and 51 are not used.
enum SphPropSlot : int32_t {
  sph_prop_rho0 = 0,
  sph_prop_bulk_modulus = 1,
  sph_prop_viscosity = 2,
  sph_prop_pressure_cutoff = 3,
  sph_prop_fluid_param_5 = 4,
  sph_prop_visc_alpha = 5,
  sph_prop_visc_beta = 6,
  sph_prop_smoothing_length = 7,
  sph_prop_set_limit = 8,
  sph_prop_eos_type = 9,
  sph_prop_eos_param = 10,  // 10..15: equation-of-state parameters 1..6
  sph_prop_detonation_velocity = 16,
  sph_prop_detonation_time = 17,
  sph_prop_detonation_point = 21,  // 21..23: x, y, z
  sph_prop_emitter_direction = 27,
  sph_prop_emitter_velocity = 28,
  sph_prop_emitter_plane = 29,
  sph_prop_material_type = 30,
  sph_prop_youngs_modulus = 31,
  sph_prop_poisson_ratio = 32,
  sph_prop_shear_modulus = 33,
  sph_prop_solid_param = 34,  // 34..49: solid-material parameters, the yield stress first
  sph_prop_yield_stress = 34,  // Johnson-Cook (elastic perfectly plastic)
  sph_prop_artificial_stress = 50,
};

// The JH ceramic's parameters in slots 34..49, offsets from
// sph_prop_solid_param (its material parameters 7 to 22 in order).
enum SphJhParam : int32_t {
  sph_jh_a = 0,
  sph_jh_b,
  sph_jh_c,
  sph_jh_m,
  sph_jh_n,
  sph_jh_eps0,
  sph_jh_t,
  sph_jh_sfmax,
  sph_jh_hel,
  sph_jh_phel,
  sph_jh_beta,
  sph_jh_d1,
  sph_jh_d2,
  sph_jh_k1,
  sph_jh_k2,
  sph_jh_k3,
};
