// Material type 22 (*MAT_FOAM): crushable foam. An elastic trial stress whose
// principal values are capped in magnitude by the crush stress of the
// largest compaction reached (a curve), a tensile cut-off, a viscous damping
// stress scaled by element size and wave speed, and the damage model of the
// material's damage property, which at full damage removes the largest
// principal stress.
//
// Parameters: 1 density, 2-3 E and nu, 7 crush curve (record index), 8
// tensile cut-off, 9 damping coefficient, 43-44 G and K, the damage area.
// History: 1-6 damping stress of the last step, 7 largest compaction 1 - J,
// 8 crush strain, 9 damage, 10 initial damage.
#pragma once

#include <cstdint>

// One integration point: the stress is replaced; a fully damaged point under
// failure type 1 adds 1 to nfail.
void mat_foam(const double* eps, const double* deps, double* sig, double esize, double* his,
              const double* prm, int32_t& nfail);

// Set-up: the initial damage (history 9) is kept as history 10.
void init_mat_foam(double* his);
