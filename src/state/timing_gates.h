// Gates of rows of the timing report (run/timing_report.h), set by the areas
// that own them; declared here, at the ground, so that those areas reach them.
#pragma once

#include <cstdint>

// Gates of rows of the report set by their areas: rebar contact, heat
// flux (the rigid-body row follows n_rigid_bodies), and the debug flags (bit value 4 splits the contact
// time into set-up, forces and the difference).
inline int32_t rebar_contact_active = 0;
inline int32_t heat_flux_count = 0;
inline int32_t debug_flags = 0;
