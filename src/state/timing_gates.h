// Gates of rows of the timing report (run/timing_report.h), set by the areas
// that own them; declared here, at the ground, so that those areas reach them.
#pragma once

#include <cstdint>

// Gates of rows of the report set by their areas: heat flux (the rebar
// contact row follows contact_rebar_option, the rigid-body row
// n_rigid_bodies), and the debug flags (bit value 4 splits the contact time
// into set-up, forces and the difference).
// Writers: none but the restart dump's reader; the timing report reads it.
inline int32_t heat_flux_count = 0;
// Writers: none but the restart dump's reader; the timing report reads it.
inline int32_t debug_flags = 0;
