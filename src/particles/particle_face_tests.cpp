#include "particles/particle_face_tests.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "contact/legacy_node_face_check.h"
#include "maths/vector_routines.h"

namespace {

constexpr int32_t shell_family = 100;

// Reverses a face node list; the slots past the face's nodes stay empty
// (the three-node triangle's fourth slot marks it as a triangle).
void reverse_nodes(int32_t nodes[16], int32_t type) {
  reverse_face_nodes(nodes, type);
  std::fill(nodes + particle_face_node_count(type), nodes + 16, 0);
}

// Corners, then the further nodes, reversed when the face is used
// reversed; returns the face type.
int32_t load_face_nodes(const ParticleFaceModel& m, int32_t f, int32_t nodes[16]) {
  std::fill(nodes, nodes + 16, 0);
  const int32_t* record = m.face1 + 6 * int64_t{f - 1};
  const int32_t type = record[4];
  const int32_t corners = type % 2 == 1 ? 3 : 4;
  for (int32_t i = 0; i < corners; ++i) nodes[i] = record[i];
  int32_t k = corners;
  for (int32_t j = m.face4[f - 1]; j < m.face4[f] && k < 16; ++j) nodes[k++] = m.face5[j - 1];
  if (m.face_ext[f - 1] == -1) reverse_nodes(nodes, type);
  return type;
}

// The first owner of the face: element index and family code.
void face_owner(const ParticleFaceModel& m, int32_t f, int32_t& element, int32_t& family) {
  const int32_t k = m.face2[f - 1];
  element = m.face3[2 * int64_t{k - 1}];
  family = m.face3[2 * int64_t{k - 1} + 1];
}

// Mean position and velocity of the first four listed nodes (three when
// the fourth slot is empty).
void face_centre(const ParticleFaceModel& m, const int32_t nodes[16], double c[3], double vc[3]) {
  const int32_t count = nodes[3] == 0 ? 3 : 4;
  for (int a = 0; a < 3; ++a) c[a] = vc[a] = 0.0;
  for (int32_t i = 0; i < count; ++i)
    for (int a = 0; a < 3; ++a) {
      c[a] += m.node_coord[3 * int64_t{nodes[i] - 1} + a] / count;
      vc[a] += m.node_velo[3 * int64_t{nodes[i] - 1} + a] / count;
    }
}

// v minus the face velocity at the projection point, each face node's
// velocity composed from the nodes listed for it.
void relative_velocity(const ParticleFaceModel& m, const int32_t nodes[16], int32_t type,
                       const double shape[16], const double v[3], double w[3]) {
  for (int a = 0; a < 3; ++a) w[a] = v[a];
  const int32_t count = particle_face_node_count(type);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t k = nodes[i];
    for (int32_t j = m.icon1[k - 1]; j < m.icon1[k]; ++j) {
      const double* vn = m.node_velo + 3 * int64_t{m.icon2[j - 1] - 1};
      for (int a = 0; a < 3; ++a) w[a] -= shape[i] * m.rcon2[j - 1] * vn[a];
    }
  }
}

// Projection along the node normals with the inside measure and excess.
void project(const ParticleFaceModel& m, const double x[3], double reach, ParticleFaceTest& t) {
  ParticleFaceProjection& p = t.projection;
  for (double& l : p.local) l = 0.0;
  p.zeta = 0.0;
  p.cosine = 1.0;
  if (t.face_type % 2 == 1)
    particle_face_project_tri_nodal(m.node_coord, x, m.node_norm, t.nodes, t.face_type, reach,
                                    t.reversed, p);
  else
    particle_face_project_quad_nodal(m.node_coord, x, m.node_norm, t.nodes, t.face_type, t.reversed,
                                     p);
  t.inside_measure = particle_face_inside_measure(p, t.face_type);
  t.excess = particle_face_excess(p, t.face_type);
}

// How far x lies beyond the straight lines through the face's corners, in
// the plane of the face: the largest signed distance from one of them,
// positive outside. The node order sets the outward side, so the face may be
// used reversed.
double beyond_the_corner_lines(const double* coords, const int32_t* corner, int32_t corners, const double x[3]) {
  const double* p[4];
  for (int32_t i = 0; i < corners; ++i) p[i] = coords + 3 * int64_t{corner[i] - 1};
  double d1[3], d2[3], n[3];
  for (int a = 0; a < 3; ++a) {
    d1[a] = p[2][a] - p[0][a];
    d2[a] = p[corners - 1][a] - p[1][a];
  }
  cross3(d1, d2, n);
  double most = -1e30;
  for (int32_t i = 0; i < corners; ++i) {
    const double* a = p[i];
    const double* b = p[(i + 1) % corners];
    const double edge[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double r[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
    double out[3];
    cross3(edge, n, out);
    const double length = std::sqrt(dot3(out, out));
    if (length > 0.0) most = std::max(most, dot3(r, out) / length);
  }
  return most;
}

void record(const ParticleFaceModel& m, int32_t f, const ParticleFaceTest& t, const double w[3],
            double u, ParticleFaceContact& c) {
  c.found = 1;
  c.face = f;
  c.face_type = t.face_type;
  std::copy(t.nodes, t.nodes + 16, c.nodes);
  for (int a = 0; a < 3; ++a) {
    c.normal[a] = t.projection.normal[a];
    c.velocity[a] = w[a];
  }
  c.normal_velocity = u;
  int32_t element = 0, family = 0;
  face_owner(m, f, element, family);
  c.part = m.element_part(element, family);
  particle_face_weights(t.face_type, c.weights);
}

}  // namespace

void particle_face_weights(int32_t face_type, double weights[16]) {
  std::fill(weights, weights + 16, 0.0);
  auto set = [&](int32_t from, int32_t to, double w) {
    std::fill(weights + from, weights + to, w);
  };
  switch (face_type) {
    case 1:
      set(0, 3, 1.0 / 3.0);
      break;
    case 2:
      set(0, 4, 0.25);
      break;
    case 3:
      set(3, 6, 1.0 / 3.0);
      break;
    case 4:
      set(0, 4, 0.027778);
      set(4, 8, 0.111111);
      weights[8] = 0.444444;
      break;
    case 5:
      set(0, 3, 0.03333333);
      set(3, 9, 0.075);
      weights[9] = 0.45;
      break;
    case 6:
      set(0, 4, 0.015625);
      set(4, 12, 0.046875);
      set(12, 16, 0.140625);
      break;
    default:
      break;
  }
}

void particle_face_candidate(const ParticleFaceModel& m, int32_t f, const double x[3],
                             const double v[3], double reach, double extra_depth,
                             ParticleNearFaces& near, double& deepest, double& closest,
                             ParticleFaceTest& t, ParticleFaceContact& contact) {
  t.face_type = load_face_nodes(m, f, t.nodes);
  t.reversed = 0;
  if (m.face_ext[f - 1] == 0) return;

  // A particle that crossed a shell from behind within the last step sees
  // the shell from its back.
  int32_t element = 0, family = 0;
  face_owner(m, f, element, family);
  double centre[3], face_velocity[3];
  face_centre(m, t.nodes, centre, face_velocity);
  if (family == shell_family) {
    const double* nf = m.face_norm + 3 * int64_t{f - 1};
    const double r[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
    const double dv[3] = {v[0] - face_velocity[0], v[1] - face_velocity[1],
                          v[2] - face_velocity[2]};
    const double e = dot3(nf, r), u = dot3(nf, dv);
    if (e > 0.0 && u > 0.0 && e - m.time_step * u < 0.0) {
      reverse_nodes(t.nodes, t.face_type);
      t.reversed = 1;
    }
  }

  t.contact = 0;
  const double depth = std::sqrt(1.0e-6 * m.face_area[f - 1]) + extra_depth;
  project(m, x, depth, t);
  ParticleFaceProjection& p = t.projection;
  // Whether the particle crossed the face since its previous binning: it
  // lay in front of the face's plane there, lies behind it now, and within
  // the face along its own normal; and where along its step it crossed the
  // plane (0 to 1).
  bool through = false;
  double entered = 0.0;
  ParticleFaceProjection flat;
  // First the plane through the face's centre, which costs nothing: the
  // projection only for a particle that passed it, either way, or lies near
  // it (a margin for a curved face).
  const double* nf = m.face_norm + 3 * int64_t{f - 1};
  const double margin = 0.01 * std::sqrt(m.face_area[f - 1]);
  const double* x0 = near.previous_position;
  const auto height = [&](const double* y) {
    const double r[3] = {y[0] - centre[0], y[1] - centre[1], y[2] - centre[2]};
    return dot3(nf, r);
  };
  if (x0 != nullptr &&
      (height(x0) * height(x) <= 0.0 || std::fabs(height(x)) < margin || std::fabs(height(x0)) < margin)) {
    particle_face_project(m.node_coord, x, t.nodes, t.face_type, depth, flat);
    const double back[3] = {x0[0] - x[0], x0[1] - x[1], x0[2] - x[2]};
    // Positions are kept in single precision: a particle an impact left on
    // the face may be stored a rounding behind it, and still came from in
    // front.
    const double rounding =
        4.0 * std::numeric_limits<float>::epsilon() * std::max({std::fabs(x0[0]), std::fabs(x0[1]), std::fabs(x0[2])});
    const double before = flat.zeta + dot3(back, flat.normal);
    through = flat.zeta <= 0.0 && before > -rounding && particle_face_inside(flat, t.face_type);
    if (through && before > 0.0) entered = before / (before - flat.zeta);
  }
  // A particle that crossed the face in its step is judged by the face's
  // own normal: its depth behind the face's plane, and the push back onto
  // the face. Where the node normals fan out across a narrow face (the side
  // of a plate one element thick, whose edge nodes take the normals of the
  // large faces beside it) they find no point on the face for it, or one
  // beyond its edges, or one whose normal lies almost in the face's plane,
  // so that the push is a fraction of its depth and it goes on into the
  // structure. (A particle that did not cross the face is judged along the
  // node normals.)
  if (through) {
    p = flat;
    p.cosine = 1.0;
    t.inside_measure = particle_face_inside_measure(p, t.face_type);
    t.excess = particle_face_excess(p, t.face_type);
  }
  const double size = p.size_max;
  const double along = p.zeta * p.cosine;
  if (particle_face_inside(p, t.face_type) && (p.zeta > 0.0 ? along < reach : along > -depth)) t.contact = 1;

  const double q = std::fabs(p.cosine) * p.zeta;
  p.zeta = q;
  const double distance = std::min(size, std::sqrt(q * q + t.excess * t.excess));
  closest = std::min(closest, distance);

  if (t.contact == 1 || distance < reach) {
    near.count = std::min(near.count + 1, particle_near_face_slots);
    near.list[near.count - 1] = q > 0.0 ? f : -f;
  }
  if (t.contact != 1 || q > 0.0) return;
  // The face a particle went in through pushes it out. It crossed that
  // face's plane in its last step, and of the planes it crossed (at a
  // corner) it crossed that one last: before, it was still outside. A face
  // whose plane it had already passed beside the structure (the one in line
  // with a wall it slides along) may lie deeper but is not the way out, and
  // beyond a face's edges, in the margin the inside test allows, only a
  // crossing is a contact: a particle there that did not cross lies beside
  // the structure. Among faces alike the deepest decides.
  if (!through &&
      (near.crossed_only || beyond_the_corner_lines(m.node_coord, t.nodes, t.face_type % 2 == 1 ? 3 : 4, x) > 0.0)) {
    t.contact = 0;
    return;
  }
  // The rank of a contact is where the particle crossed the face's plane
  // along its step, -1 for a face it did not cross.
  const double rank = through ? entered : -1.0;
  if (contact.found == 1 && rank != contact.entered ? rank < contact.entered : q >= deepest) return;

  // A particle found behind a face it was not near at the previous binning
  // leaked through unless it crossed the face since then or moves fast for
  // the face's size (without a previous binning it crossed the face in the
  // step just made).
  bool known = !near.history;
  for (int32_t i = 0; i < particle_near_face_slots && !known; ++i)
    if (std::abs(near.previous[i]) == f) known = true;
  if (!known) known = through;
  if (!known) {
    const double dv[3] = {v[0] - face_velocity[0], v[1] - face_velocity[1],
                          v[2] - face_velocity[2]};
    if (!(size < 4.0 * m.time_step * std::sqrt(dot3(dv, dv)))) {
      t.contact = 0;
      return;
    }
  }

  double w[3];
  relative_velocity(m, t.nodes, t.face_type, p.shape, v, w);
  const double u = dot3(w, p.normal);
  // A particle that crossed the face in its step and a collision has since
  // turned away from it is still put back onto the face (its velocity
  // stays): left behind the face, a second collision could turn it deeper
  // into the structure, through to the far side.
  if (u >= 0.0 && !through) return;
  // A contact this one replaces lies behind its face again.
  if (contact.found == 1)
    for (int32_t i = 0; i < near.count; ++i)
      if (near.list[i] == contact.face) near.list[i] = -contact.face;
  record(m, f, t, w, u, contact);
  contact.entered = rank;
  contact.penetration = q;
  deepest = q;
  near.list[near.count - 1] = f;
}

void particle_face_contact_point(const ParticleFaceModel& m, int32_t f, const double x[3],
                                 const double v[3], double r1, double r2, float& r3,
                                 double& closest, ParticleFaceTest& t,
                                 ParticleFaceContact& contact) {
  t.face_type = load_face_nodes(m, f, t.nodes);
  t.reversed = 0;
  t.contact = 0;
  const double reach = r1 + r2 + static_cast<double>(r3);
  project(m, x, reach, t);
  ParticleFaceProjection& p = t.projection;
  const double along = p.zeta * p.cosine;
  if (particle_face_inside(p, t.face_type) && (p.zeta > 0.0 ? reach > along : along > -reach))
    t.contact = 1;
  const double zeta = p.zeta;
  const float o = static_cast<float>(std::fabs(p.cosine) * zeta);
  p.zeta = o;
  const double od = o;
  closest = std::min({closest, p.size_max, std::sqrt(od * od + t.excess * t.excess)});
  if (t.contact == 0 || o > 0.0F || contact.found == 1) return;

  double w[3];
  relative_velocity(m, t.nodes, t.face_type, p.shape, v, w);
  record(m, f, t, w, dot3(w, p.normal), contact);
  contact.distance = o;
  contact.penetration = od;
  // Beyond the face's edges the node normals give the contact direction.
  if (t.excess > 0.0) {
    double n[3] = {0.0, 0.0, 0.0};
    const int32_t count = particle_face_node_count(t.face_type);
    for (int32_t i = 0; i < count; ++i)
      for (int a = 0; a < 3; ++a) n[a] += p.shape[i] * m.node_norm[3 * int64_t{t.nodes[i] - 1} + a];
    double len = 0.0;
    normalize3(n, len);
    std::copy(n, n + 3, contact.contact_normal);
  } else {
    std::copy(p.normal, p.normal + 3, contact.contact_normal);
  }
  r3 = static_cast<float>(std::fabs(zeta));
}

double particle_face_distance_bound(const ParticleFaceModel& m, int32_t f, double height, double padding,
                                    const double x[3]) {
  const double across = std::max(0.0, height - padding);
  const int32_t* corner = m.face1 + 6 * int64_t{f - 1};
  const int32_t type = corner[4];
  if (type != 1 && type != 2) return across;
  const double beyond = std::max(0.0, beyond_the_corner_lines(m.node_coord, corner, type == 1 ? 3 : 4, x));
  return std::sqrt(across * across + beyond * beyond);
}

int32_t particle_face_node_list(const ParticleFaceModel& m, int32_t f, int32_t nodes[16]) {
  return load_face_nodes(m, f, nodes);
}
