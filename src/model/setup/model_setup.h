// The model set-up driver: turns the per-command records that deck pass 2
// leaves in the model database into a model the time loop can run.
//
// The driver runs its phases in one fixed order (setup/setup_phases.h lists
// them); each phase reads the counts and records of its commands, creates
// the segments it needs with their final lengths, calls the set-up routine
// of the area that owns the command and writes that command's section of the
// run report. Later phases rely on the segments, counts and module values of
// the earlier ones.
#pragma once

#include <cstdint>

// Runs the whole set-up of a fresh run (never of a restart), once, after deck
// pass 2 with the report files open. work_cell is a scratch cell of the
// caller for entry counts; its value on return means nothing. Fatal input
// errors end the run inside; a run with input errors reported without a
// stop ends with exit code 2 at the input-error stop of the set-up.
void model_setup(int32_t& work_cell);

// The phase being run (1 to 50), 0 outside the set-up.
inline int32_t setup_phase = 0;
