// Run-control commands: the clock and limits, analysis type, threads, units, time and output controls.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 1: step count, limits, velocity cap, end time, single-value commands.
void setup_run_control_defaults() {}
// Phase 2: contact ID records of *CONTACT_LEGACY and *CONTACT.
void setup_contact_id_copies() {}
// Phase 3: analysis type, implicit-analysis records, "[ ANALYSIS TYPE ]", "[ VELOCITY CAP ]".
void setup_analysis_type() {}
// Phase 4: spring counters, symmetry flags, user-material name flags, *SMP, *CONTACT_REBAR.
void setup_counters_and_threads() {}
// Phase 16: *UNIT_SYSTEM and "[ UNITS ]".
void setup_unit_system() {}
// Phase 19: *TIME and "[ TIME ]".
void setup_time_controls() {}
// Phase 20: *OUTPUT, *OUTPUT_STATE and "[ OUTPUT ]".
void setup_output_controls() {}
