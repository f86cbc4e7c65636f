// Module state of prescribed motion and symmetry planes: the record counts
// that the set-up leaves for the model set-up driver and the per-step
// routines, the step values the per-step phases share, and the symmetry
// plane settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Unit of the time-history file "prescribed.out".
inline constexpr int32_t prescribed_out_unit = 103;

// Width of one record of the node and rigid-body prescription stores (10
// integers and 10 doubles each) and of the per-entry accumulators.
inline constexpr int32_t presc_record_width = 10;
inline constexpr int32_t presc_data_width = 100;

// Words of a *BC_MOTION entry's accumulators (1-based); vectors take three
// words (global x, y, z; the booked words per translational degree of
// freedom, local).
namespace presc_word {
inline constexpr int32_t reaction_force = 1;   // of the step
inline constexpr int32_t reaction_moment = 4;  // of the step
inline constexpr int32_t previous_force = 7;   // reaction force of the previous step
inline constexpr int32_t booked = 10;          // 1 once this step's motion is booked
inline constexpr int32_t displacement = 13;    // prescribed displacement, summed
inline constexpr int32_t velocity = 16;        // prescribed velocity of the step
// 21..23: the rigid body whose reaction the entry took in this step (21..26
// are cleared every step).
inline constexpr int32_t rigid_marker = 21;
inline constexpr int32_t previous_moment = 31;  // reaction moment of the previous step
}  // namespace presc_word

// Number of *BC_MOTION entries whose ID and accumulators are stored
// (ip_presc_id, ip_presc_data); 0 until phase 2 of the set-up.
// Writer: the *BC_MOTION set-up (phase 2); the restart reader.
inline int32_t presc_entry_count = 0;

// Set-up scratch: the node selection of the *BC_MOTION entry being
// processed (node k at k - 1): 0 not selected, 1 selected, 2 the single
// selected node of a rigid body. Released when the set-up phase ends.
// Writers: the *BC_MOTION set-up, for one entry at a time; released at its end.
inline std::vector<int32_t> presc_node_selection;

// Number of node prescription records (after phase 1 of init_bc_motion).
// Writer: the *BC_MOTION set-up (phase 1); the restart reader.
inline int32_t n_node_presc = 0;
// Number of rigid-body prescription records (after phase 1).
// Writer: the *BC_MOTION set-up (phase 1); the restart reader.
inline int32_t n_rigid_presc = 0;

// (previous_time_step + time_step) / 2 of the current step, and 1 when a
// record of the step asked for predicted coordinates.
// Writers: the prescribed-motion step, every step before its records; the restart reader.
inline double mid_step_increment = 0.0;
// Writers: the prescribed-motion step, every step; the restart reader.
inline int32_t predicted_coordinates_needed = 0;

// Nonzero while the selective-mass-scaling solver reorders the nodes; the
// per-node flags of ip_sms_bc then stand at the node's reordered position.
// Writer: the selective-mass-scaling set-up; the restart reader.
inline int32_t sms_reorder_active = 0;

// The three symmetry planes: 1 while plane k (1 to 3) is in use (index
// k - 1), and the tolerance the symmetry set-up used.
// Writer: the symmetry-plane set-up; the restart reader.
inline int32_t symmetry_plane_active[3] = {0, 0, 0};
// Writer: the symmetry-plane set-up; the restart reader.
inline double symmetry_tolerance = 0.0;

// The *KWIL write-file name last checked and the path it stands for, so
// that the name is checked once rather than at every exchange.
// Writers: the coordinate-file exchange, when it checks a new name.
inline std::string kwil_checked_name;
// Writers: the coordinate-file exchange, when it checks a new name.
inline std::string kwil_checked_path;
