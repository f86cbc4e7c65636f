// Words of the particle domain's records, counted from 1: ip_pdomain_idata
// (50 integers) and ip_pdomain_rdata (100 singles). Words not named here
// stay zero. The readers bind `idata` / `rdata` one below the segment start,
// so idata[domain_iword::he_count] is the word itself.
#pragma once

#include <cstdint>

namespace domain_iword {
// Particles (slots, reserved slots included) of the four kinds, stored kind
// after kind; kind_count(k) for kind k = 1 air, 2 high explosive, 3 soil,
// 4 SPH-type.
inline constexpr int32_t air_count = 1, he_count = 2, soil_count = 3, sph_count = 4;
inline constexpr int32_t kind_count(int32_t kind) { return kind; }
inline constexpr int32_t cells = 10;                // 10..12: cells of the particle cell grid
inline constexpr int32_t face_buckets = 13;         // 13..15: buckets of the contact face grid
inline constexpr int32_t face_codes = 20;           // 20..25: boundary codes x0 y0 z0 x1 y1 z1, at most 1
inline constexpr int32_t before_first_update = 27;  // 1 at set-up, 0 after every host update
inline constexpr int32_t he_activated = 29;         // 1: a high-explosive particle lit in the last update
inline constexpr int32_t binning_passes = 31;
inline constexpr int32_t sph_subdomains = 40;
inline constexpr int32_t sph_cells = 41;        // 41..43: cells of the SPH cell grid
inline constexpr int32_t distance_grid = 44;    // distance-grid flag of the domain card
inline constexpr int32_t distance_points = 45;  // 45..47: grid points of the distance grid
inline constexpr int32_t gas_collisions = 49;   // running count
// Written at set-up and read by no step routine: 16 and 32 are 1, 30 and 34
// are 0 (32 and 34 describe the particle range of the single-domain
// layout: soil included, extra high-explosive count).
inline constexpr int32_t set_to_one = 16, single_layout_soil = 32;
inline constexpr int32_t set_to_zero = 30, single_layout_he_extra = 34;
}  // namespace domain_iword

namespace domain_rword {
inline constexpr int32_t box_lo = 1, box_hi = 4;     // domain box: x0 y0 z0, x1 y1 z1
inline constexpr int32_t flow_lo = 7, flow_hi = 10;  // initial flow box (the box at set-up)
inline constexpr int32_t growth_speed = 13;          // of the flow box; 0
inline constexpr int32_t friction = 18;
inline constexpr int32_t stiffness = 19;          // penalty stiffness, minus its magnitude
inline constexpr int32_t end_time = 26;           // 1e20 when not given
inline constexpr int32_t impulse_tau = 27;        // temporal impulse smoothing
inline constexpr int32_t impulse_smoothing = 28;  // spatial impulse smoothing
// Run totals of the soil; accumulators of the SPH-type update.
inline constexpr int32_t soil_damping = 31, soil_friction = 32;
inline constexpr int32_t sph_work = 33, sph_viscous = 34, sph_pressure = 35;
inline constexpr int32_t distance_cell = 44;  // cell size of the distance grid
// 45..48 travel with the binary particle state. The step limits: after an
// activation, and without one.
inline constexpr int32_t detonation_end = 45, release_end = 46;
inline constexpr int32_t step_limit_lit = 47, step_limit = 48;
inline constexpr int32_t bucket_box = 51;             // 51..56: box of the contact face grid
inline constexpr int32_t speed_limit = 62;            // on the squared particle speed; 0 none
inline constexpr int32_t cell_lo = 71, cell_hi = 74;  // box of the particle cell grid
inline constexpr int32_t reserve_size = 77;           // reserve particle size
// The SPH cell grid: cell sizes, lower and upper corner.
inline constexpr int32_t sph_cell_size = 81, sph_lower = 84, sph_upper = 87;
}  // namespace domain_rword
