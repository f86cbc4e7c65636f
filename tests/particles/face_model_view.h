// The face tests' view of a test's own face and node tables: any fixture
// with vectors face1, face4, face5, face_ext, face2, face3, face_area,
// face_norm, coords, velo, normals, icon1, icon2 and rcon2.
#pragma once

#include <cstdint>

#include "particles/particle_face_tests.h"

template <class Tables>
ParticleFaceModel face_model_view(const Tables& t, double time_step, int32_t (*element_part)(int32_t, int32_t)) {
  ParticleFaceModel m;
  m.face1 = t.face1.data();
  m.face4 = t.face4.data();
  m.face5 = t.face5.data();
  m.face_ext = t.face_ext.data();
  m.face2 = t.face2.data();
  m.face3 = t.face3.data();
  m.face_area = t.face_area.data();
  m.face_norm = t.face_norm.data();
  m.node_coord = t.coords.data();
  m.node_velo = t.velo.data();
  m.node_norm = t.normals.data();
  m.icon1 = t.icon1.data();
  m.icon2 = t.icon2.data();
  m.rcon2 = t.rcon2.data();
  m.time_step = time_step;
  m.element_part = element_part;
  return m;
}
