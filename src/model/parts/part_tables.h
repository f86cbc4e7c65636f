// The part and equation-of-state tables.
//
// *PART entries (command 10) hold n, the n part IDs of the card, the
// material ID, the equation-of-state ID, the number of discrete particles
// and the transform number (n + 5 integers), six reals (shell thickness,
// smoothing angle in degrees, erosion time step, geometric and volumetric
// erosion strain, particle radius) and a 160-character title. Parts are
// numbered internally in ascending order of their user IDs (the transform's
// part offset added), equal IDs in card order; so are the equations of
// state (*EOS, command 61: ID, type, reals).
#pragma once

#include <cstdint>
#include <span>

#include "database/command_codes.h"
#include "database/model_counts.h"  // mat_parm_width
#include "report/command_codes.h"
#include "state/part_record.h"  // part_rdata_width, part_slot_*
#include "state/setup_counts.h"

// Largest part ID met while ordering (offsets included).
inline int32_t max_part_user_id = 0;
inline int32_t n_eos = 0;

inline constexpr int32_t part_title_width = 160;
inline constexpr int32_t eos_parm_width = 50;

// Output unit of "part.out".
inline constexpr int32_t part_out_unit = 106;

// n_parts = the number of part IDs over all *PART entries.
void count_parts();

// ip_part_i2u(1..n_parts) = the part IDs in ascending order (1,000,000,000
// where no positive ID is left); marks the ID slots taken in used (one per
// ID slot in card order, cleared by the caller) and sets max_part_user_id.
void order_part_ids(std::span<int32_t> used);

// Builds ip_part_i2u, ip_part_matid, ip_part_eosid, ip_part_title and the
// slots of ip_part_rdata named above; opens "part.out" and writes its header
// when output is enabled. Needs the material and equation-of-state tables.
// used: one integer per ID slot (cleared here).
void part_table_setup(std::span<int32_t> used);

// ip_eos_i2u, ip_eos_type, ip_eos_parm in ascending ID order.
void eos_table_setup();
