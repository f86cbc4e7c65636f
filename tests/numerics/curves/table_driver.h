// What the model set-up does around the curve set-up: sizes the table
// segments, then builds the records and the integral curves.
#pragma once

#include "model/setup/setup_phases.h"

inline void set_up_curve_table() { create_curve_table(); }
