/*
 * Looks up the particle seed among the deck parameters and points a face model into the shared ia
 * and ra arrays.
 */
#include "particles/particle_support.h"

#include <cmath>

#include "database/element_relations.h"
#include "numerics/expression/parameters.h"
#include "particles/particle_face_tests.h"
#include "state/step_state.h"

int64_t particle_seed() {
  const int32_t n = find_parameter("seed");
  // Index 0 means the parameter was not found, so the table is read only for a nonzero one.
  const double seed = n != 0 ? parameter_table.value[parameter_position(n, 1)] : 1.0;
  return static_cast<int64_t>(std::round(seed));
}

void fill_particle_face_model(ParticleFaceModel& m) {
  m.face1 = ia + ip_face_1;
  m.face4 = ia + ip_face_4;
  m.face5 = ia + ip_face_5;
  m.face_ext = ia + ip_face_ext;
  m.face2 = ia + ip_face_2;
  m.face3 = ia + ip_face_3;
  m.face_area = ra + ip_face_area;
  m.face_norm = ra + ip_face_norm;
  m.node_coord = ra + ip_node_coord;
  m.node_velo = ra + ip_node_velo;
  m.node_norm = ra + ip_node_norm;
  m.icon1 = ia + ip_icon1;
  m.icon2 = ia + ip_icon2;
  m.rcon2 = ra + ip_rcon2;
  // A value, unlike the table pointers above, so a model kept across steps must be filled again.
  m.time_step = time_step;
  m.element_part = element_part;
}
