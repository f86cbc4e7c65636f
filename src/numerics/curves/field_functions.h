// Field functions: a *FUNCTION whose field flag is set defines a value per
// integration point, computed once at model set-up by evaluating the
// function at every integration point of every solid element, with the
// point's coordinates in the evaluation cells x, y, z and X, Y, Z and its
// assigned initial damage value in sigy0. The values are stored with the
// elements; during the run a look-up of the function returns the value of
// the point whose field values the material loaded (point_field_values).
//
// Field functions are numbered 1, 2, ... in input order; the number is the
// field number. Record k of ip_field_idata (10 integers): 1 the function ID.
#pragma once

#include <cstdint>

// Called by the model set-up at three points:
//   mode 1, before the curve table is built: n_fields is raised by one per
//           field function (and point_field_values sized for them);
//   mode 2, right after (ip_field_idata reserved): the field records get
//           their function IDs;
//   mode 3, after the curve table and the elements exist (field segments
//           reserved): every point of every solid element gets its values.
// The caller sets curve_phase to 0 after mode 3.
void setup_curves_functions(int32_t mode);
