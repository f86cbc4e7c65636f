// The words of a part's real record (ip_part_rdata), named for every area
// that writes or reads them, the expression evaluator below the model among
// them. The set-up writes the input words (model/parts/part_tables.h).
#pragma once

#include <cstdint>

// Slots of ip_part_rdata (100 doubles per part, 1-based). Vectors name their
// first slot (x, then y and z).
inline constexpr int32_t part_rdata_width = 100;
inline constexpr int32_t part_slot_thickness = 2;
inline constexpr int32_t part_slot_smoothing_angle = 3;  // radians
inline constexpr int32_t part_slot_sms_target = 4;       // selective mass scaling: target step
inline constexpr int32_t part_slot_sms_beta_max = 5;     // selective mass scaling: largest beta
inline constexpr int32_t part_slot_erosion_step = 6;
inline constexpr int32_t part_slot_erosion_strain = 7;
inline constexpr int32_t part_slot_volumetric_erosion = 8;
// The part output's sums, rebuilt at each evaluation but for the internal,
// thermal and chemical energies, the peaks and the time-step words.
inline constexpr int32_t part_slot_mass = 10;
inline constexpr int32_t part_slot_added_mass = 11;       // mass scaling; starts from the seed
inline constexpr int32_t part_slot_internal_energy = 12;  // of its elements, summed
inline constexpr int32_t part_slot_kinetic_energy = 13;
inline constexpr int32_t part_slot_nonphysical_kinetic = 14;  // of the added mass
inline constexpr int32_t part_slot_momentum = 15;  // physical mass; then the part's velocity
inline constexpr int32_t part_slot_added_mass_seed = 18;
inline constexpr int32_t part_slot_eroded_kinetic = 19;  // of the failed elements
inline constexpr int32_t part_slot_centre = 20;  // mass-weighted sums, then the centre of gravity
inline constexpr int32_t part_slot_volume = 23;
inline constexpr int32_t part_slot_elastic_energy = 24;
inline constexpr int32_t part_slot_total_momentum = 25;    // physical plus added mass
inline constexpr int32_t part_slot_angular_momentum = 28;  // about the origin
inline constexpr int32_t part_slot_inertia_sums =
    31;  // 31..36: xx, yy, zz, xy, yz, zx about the origin
inline constexpr int32_t part_slot_spin = 37;
inline constexpr int32_t part_slot_largest_mass_factor = 40;     // since the last part output
inline constexpr int32_t part_slot_largest_factor_element = 41;  // its element's user ID
inline constexpr int32_t part_slot_thermal_energy = 42;
inline constexpr int32_t part_slot_peak_mass = 43;  // largest physical mass so far
inline constexpr int32_t part_slot_particles = 44;
inline constexpr int32_t part_slot_particle_radius =
    45;  // at set-up; the part output reuses the word:
inline constexpr int32_t part_slot_chemical_energy = 45;  // of its Lee-Tarver elements
inline constexpr int32_t part_slot_start_chemical_energy = 46;
inline constexpr int32_t part_slot_chemical_work = 47;
inline constexpr int32_t part_slot_start_elastic_energy = 48;
inline constexpr int32_t part_slot_smallest_step_element =
    51;  // user ID of the element with the smallest step
inline constexpr int32_t part_slot_smallest_step = 52;
inline constexpr int32_t part_slot_in_contact = 60;  // 1 when in contact in this step
inline constexpr int32_t part_slot_rigid_master =
    61;  // rigid part: index of its body's master part
inline constexpr int32_t part_slot_eroded_momentum = 80;  // of the failed elements
