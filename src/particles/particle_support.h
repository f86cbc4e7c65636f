// Small look-ups the particle set-up shares.
#pragma once

#include <cstdint>

#include "database/history_tables.h"
#include "database/work_arrays.h"
#include "model/parts/part_tables.h"

struct ParticleFaceModel;

// Datum k (1-based) of part p's real record.
inline double part_real(int32_t p, int32_t k) {
  return ra[ip_part_rdata + static_cast<int64_t>(p - 1) * part_rdata_width + k - 1];
}

// Parameter k (1-based) of material m.
inline double material_parameter(int32_t m, int32_t k) {
  return ra[ip_mat_parm + static_cast<int64_t>(m - 1) * mat_parm_width + k - 1];
}

inline int32_t history_length_of(int32_t material_type) {
  return material_type >= 0 && material_type < history_table_size ? his_length[material_type] : 0;
}

// The deck parameter "seed" rounded half away from zero (1 by default).
int64_t particle_seed();

// The face and node tables of the model database as the particle-face
// tests read them, with this step's time step.
void fill_particle_face_model(ParticleFaceModel& m);
