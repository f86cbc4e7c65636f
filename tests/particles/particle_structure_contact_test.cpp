// The contact of soil and SPH-type particles with the structure, on faces
// built here: the collision variant's penalty force, Coulomb cap, friction
// work, soil damping and time-zero widening; the distance grid's push and
// its time-zero shrink; the penalty variant's shared force, the booking of
// its work, its time-zero radius shrink and its pass-through bound.
#include "particles/particle_structure_contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace structure_contact_test {

int32_t part_two(int32_t, int32_t) { return 2; }

// Quadrilateral faces (type 2) of four nodes each, every face node moving
// with its own node; one particle (soil or SPH-type) in a domain of
// [-100, 100]^3; parts 1 and 2 (the faces belong to part 2).
struct Scene {
  std::vector<int32_t> face1, face4{1}, face5{0}, face_ext, face2, face3;
  std::vector<double> face_area, face_norm, face_center, padding, vmax;
  std::vector<double> coords, velo, normals, node_mass;
  std::vector<int32_t> icon1{1}, icon2, node_ext, node_free;
  std::vector<double> rcon2;
  std::vector<int32_t> faces, nodes;
  std::vector<int32_t> ptr_fbuk, fbuk, facebuk;
  std::vector<double> face_imp, part_sums = std::vector<double>(40, 0.0);
  std::vector<float> node_damping;
  // The particle.
  std::vector<float> coord{0, 0, 0, 0}, pvelo{0, 0, 0, 0}, mass{1.0F}, rad{0.005F};
  std::vector<int32_t> leak{0}, active{1}, last_face{0};
  std::vector<float> tsearch{0.0F}, eta{0.0F}, fdisp{0, 0, 0}, force{0, 0, 0, 0}, damping{0, 0, 0}, crad{0.0F};
  std::vector<float> distance;

  // A square face with corners a, b, c, d (normal (c - a) x (d - b)).
  void add_face(const double corners[4][3], double node_m) {
    const int32_t first = static_cast<int32_t>(coords.size() / 3) + 1;
    double n[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
    const double* a = corners[0];
    const double* b = corners[1];
    const double* c = corners[2];
    const double* d = corners[3];
    const double p[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]}, q[3] = {d[0] - b[0], d[1] - b[1], d[2] - b[2]};
    n[0] = p[1] * q[2] - p[2] * q[1];
    n[1] = p[2] * q[0] - p[0] * q[2];
    n[2] = p[0] * q[1] - p[1] * q[0];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 4; ++k)
      for (int x = 0; x < 3; ++x) {
        coords.push_back(corners[k][x]);
        velo.push_back(0.0);
        normals.push_back(n[x] / len);
        centre[x] += corners[k][x] / 4.0;
      }
    for (int k = 0; k < 4; ++k) {
      node_mass.push_back(node_m);
      node_ext.push_back(1);
      node_free.push_back(0);
      nodes.push_back(first + k);
      icon2.push_back(first + k);
      rcon2.push_back(1.0);
      icon1.push_back(icon1.back() + 1);
    }
    face1.insert(face1.end(), {first, first + 1, first + 2, first + 3, 2, 2});
    face4.push_back(1);
    face_ext.push_back(1);
    face2.push_back(static_cast<int32_t>(face2.size()) + 1);
    face3.insert(face3.end(), {1, 1});
    face_area.push_back(0.5 * len);
    for (int x = 0; x < 3; ++x) {
      face_norm.push_back(n[x] / len);
      face_center.push_back(centre[x]);
    }
    padding.push_back(0.0);
    vmax.push_back(0.0);
    faces.push_back(static_cast<int32_t>(faces.size()) + 1);
  }

  ParticleContactContext context(int32_t kind) {
    const size_t nf = faces.size(), nn = coords.size() / 3;
    ptr_fbuk.assign(nf + 1, 0);
    fbuk.assign(40 * nf, 0);
    facebuk.assign(6 * nf, 0);
    face_imp.assign(6 * nf, 0.0);
    node_damping.assign(3 * nn, 0.0F);
    ParticleContactContext c;
    c.count[kind] = 1;
    c.coord = coord.data();
    c.velo = pvelo.data();
    c.mass = mass.data();
    c.rad = rad.data();
    coord[3] = rad[0];
    pvelo[3] = mass[0];
    c.leak = leak.data();
    c.active = active.data();
    c.tsearch = tsearch.data();
    c.eta = eta.data();
    c.last_face = last_face.data();
    c.fdisp = fdisp.data();
    c.force = force.data();
    c.damping = damping.data();
    c.crad = crad.data();
    for (int a = 0; a < 3; ++a) {
      c.box[a] = -100.0;
      c.box[a + 3] = 100.0;
    }
    c.faces = faces.data();
    c.face_count = static_cast<int32_t>(nf);
    c.nodes = nodes.data();
    c.node_count = static_cast<int32_t>(nn);
    c.ptr_fbuk = ptr_fbuk.data();
    c.fbuk = fbuk.data();
    c.facebuk = facebuk.data();
    ParticleFaceModel& m = c.model;
    m.face1 = face1.data();
    m.face4 = face4.data();
    m.face5 = face5.data();
    m.face_ext = face_ext.data();
    m.face2 = face2.data();
    m.face3 = face3.data();
    m.face_area = face_area.data();
    m.face_norm = face_norm.data();
    m.node_coord = coords.data();
    m.node_velo = velo.data();
    m.node_norm = normals.data();
    m.icon1 = icon1.data();
    m.icon2 = icon2.data();
    m.rcon2 = rcon2.data();
    m.element_part = part_two;
    c.node_ext = node_ext.data();
    c.node_free = node_free.data();
    c.node_mass = node_mass.data();
    c.face_center = face_center.data();
    c.face_padding = padding.data();
    c.face_vmax = vmax.data();
    c.n_faces = static_cast<int32_t>(nf);
    c.n_nodes = static_cast<int32_t>(nn);
    c.n_parts = 2;
    c.face_imp = face_imp.data();
    c.part_sums = part_sums.data();
    c.node_damping = node_damping.data();
    c.sim_time = 1.0e-3;
    c.time_step = c.previous_step = c.held_step = 1.0e-6;
    m.time_step = c.time_step;
    return c;
  }
  double part(int32_t value) const { return part_sums[20 + value - 1]; }
};

// The square [-1, 1]^2 at z = 0, normal +z, node mass 5 (contact mass 5).
const double floor_face[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
constexpr double p_stiffness = 1.0e9;  // per unit area, stored as -|p|

struct CollisionCase {
  const char* name;
  int32_t kind;   // 3 soil, 4 SPH-type
  double vz;      // approach speed (negative: towards the face)
  bool damped;
};

TEST(ParticleCollisionPass, PenaltyForceAndDampingForSoilOnly) {
  const CollisionCase cases[] = {
      {"soil at rest", 3, 0.0, false},
      {"soil approaching", 3, -2.0, true},
      {"SPH-type approaching", 4, -2.0, false},
  };
  for (const CollisionCase& k : cases) {
    SCOPED_TRACE(k.name);
    Scene s;
    s.add_face(floor_face, 5.0);
    s.coord = {0.2f, 0.1f, -0.001f, 0.0f};
    s.pvelo = {0.0f, 0.0f, static_cast<float>(k.vz), 0.0f};
    s.last_face[0] = 1;  // in contact since the last step, 2 mm deep then
    s.eta[0] = 0.002F;
    ParticleContactContext c = s.context(k.kind);
    c.stiffness = -p_stiffness;
    // The face is exported to the blast pressure file.
    const std::vector<int32_t> exported{1};
    std::vector<double> blast(10, 0.0);
    c.blast_iface = exported.data();
    c.blast_rface = blast.data();
    particle_collision_pass(c);
    const double r = s.rad[0], stiffness = std::numbers::pi * p_stiffness * r * r;
    const double g = static_cast<float>(-0.001), mc = 1.0;  // min(5, m)
    const double damping = k.damped ? std::sqrt(stiffness * mc) * k.vz : 0.0;
    // The particle is pushed out by -k g n_c minus the damping force.
    const double push = -(stiffness * g + damping);
    EXPECT_NEAR(s.force[2], push, 1e-6 * std::fabs(push));
    EXPECT_EQ(s.force[0], 0.0F);
    // The contact force is kept for the second half of its work.
    EXPECT_NEAR(s.damping[2], -push, 1e-6 * std::fabs(push));
    // The structure takes the opposite impulse over the mid step.
    const double impulse = -push * 1.0e-6;
    EXPECT_NEAR(s.face_imp[4], impulse, 1e-6 * std::fabs(impulse));
    EXPECT_NEAR(s.part(k.kind == 3 ? 9 : 12), impulse, 1e-6 * std::fabs(impulse));
    EXPECT_NEAR(blast[1], -impulse, 1e-6 * std::fabs(impulse)) << "the export face loses J . n_p";
    EXPECT_EQ(s.part(k.kind == 3 ? 12 : 9), 0.0);
    EXPECT_EQ(s.part(13), 1.0);
    EXPECT_NEAR(s.part(14), 0.001, 1e-9);
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(s.node_damping[3 * n + 2], -0.25 * push, 1e-6 * std::fabs(push));
    EXPECT_NEAR(c.dt_limit, 0.5 * std::sqrt(mc / stiffness), 1e-12);
    EXPECT_EQ(s.last_face[0], 1);
    EXPECT_EQ(s.tsearch[0], 0.0F);
    EXPECT_NEAR(s.eta[0], 0.001, 1e-9);
    EXPECT_EQ(c.friction_work, 0.0) << "no friction without a coefficient";
    // First half of the contact force's work, -push . v over the mid step.
    EXPECT_NEAR(c.contact_work, 0.5e-6 * -push * k.vz, 1e-6 * std::fabs(push * k.vz) + 1e-15);
  }
}

TEST(ParticleCollisionPass, TheTangentialSpringIsCappedByCoulombFriction) {
  // mu = 0.5, g = -0.001: the cap is 0.0005. A slide of vx dt = 0.01 slips
  // (q = 0.05, work k mu L |g| (1 - q)); a slide of 1e-4 sticks.
  struct Case {
    const char* name;
    double vx, spring, work_factor;
  };
  const Case cases[] = {{"slipping", 1.0e4, 0.0005, 0.01 * 0.001 * 0.95}, {"sticking", 100.0, 1.0e-4, 0.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Scene s;
    s.add_face(floor_face, 5.0);
    s.coord = {0.2f, 0.1f, -0.001f, 0.0f};
    s.pvelo = {static_cast<float>(k.vx), 0.0f, 0.0f, 0.0f};
    s.last_face[0] = 1;
    s.eta[0] = 0.002F;
    ParticleContactContext c = s.context(4);
    c.stiffness = -p_stiffness;
    c.friction = 0.5;
    particle_collision_pass(c);
    const double r = s.rad[0], stiffness = std::numbers::pi * p_stiffness * r * r;
    EXPECT_NEAR(s.fdisp[0], k.spring, 1e-6 * k.spring);
    EXPECT_NEAR(s.force[0], -stiffness * k.spring, 1e-5 * stiffness * k.spring);
    EXPECT_NEAR(c.friction_work, stiffness * 0.5 * k.work_factor, 1e-6 * stiffness * 0.5 * k.work_factor + 1e-15);
    // The tangential force reaches the face as well.
    EXPECT_NEAR(s.face_imp[0], stiffness * k.spring * 1.0e-6, 1e-5 * stiffness * k.spring * 1.0e-6);
  }
}

TEST(ParticleCollisionPass, AtTimeZeroTheGapIsWidened) {
  // Reach r1 = 0.01 r = 5e-5 (at rest, faces still); a particle 1e-4 behind
  // the face with eta 8e-5 is within the test's reach r1 + eta, but its
  // gap -1e-4 + r1 is negative: only the time-zero widening by eta + 0.01 r
  // lets the face be tested.
  for (const double time : {0.0, 1.0e-3}) {
    SCOPED_TRACE(time);
    Scene s;
    s.add_face(floor_face, 5.0);
    s.coord = {0.2f, 0.1f, -1.0e-4f, 0.0f};
    s.eta[0] = 8.0e-5F;
    ParticleContactContext c = s.context(3);
    c.stiffness = -p_stiffness;
    c.sim_time = time;
    particle_collision_pass(c);
    EXPECT_EQ(s.last_face[0], time == 0.0 ? 1 : 0);
    EXPECT_EQ(s.part(13), time == 0.0 ? 1.0 : 0.0);
    EXPECT_EQ(s.force[2] > 0.0F, time == 0.0);
  }
}

TEST(ParticleCollisionPass, AParticleAwayFromTheFacesSpendsItsBudget) {
  // 1 above the face: no contact, a budget of the clearance; then a step
  // with a budget left only spends it.
  Scene s;
  s.add_face(floor_face, 5.0);
  s.coord = {0.2f, 0.1f, 1.0f, 0.0f};
  s.pvelo = {0.0f, 0.0f, -1.0f, 0.0f};
  s.fdisp = {1.0f, 0.0f, 0.0f};
  ParticleContactContext c = s.context(3);
  c.stiffness = -p_stiffness;
  particle_collision_pass(c);
  EXPECT_EQ(s.part(13), 0.0);
  EXPECT_GT(s.tsearch[0], 0.5F);
  EXPECT_EQ(s.fdisp[0], 0.0F) << "out of contact, no tangential spring is kept";
  const float budget = s.tsearch[0];
  particle_collision_pass(c);
  EXPECT_NEAR(s.tsearch[0], budget - 1.5 * 1.0e-6, 1e-7);
}

// ---- distance grid ----------------------------------------------------------

TEST(DistanceGridPass, APlaneGridPushesAndShrinksTheRadiusAtTimeZero) {
  // Grid over [0, 1]^3, 3 points an axis, holding z - 0.5 (the plane
  // z = 0.5, structure below): Z is twice the distance, 0.04 at z = 0.52.
  // With r = 0.05: q = 0.1 (Z - crad) m / dt^2 along +z; at time zero the
  // contact radius becomes Z and nothing pushes.
  Scene s;
  ParticleContactContext c = s.context(3);
  for (int a = 0; a < 3; ++a) {
    c.box[a] = 0.0;
    c.box[a + 3] = 1.0;
    c.grid_points[a] = 3;
  }
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) s.distance.push_back(static_cast<float>(0.5 * k - 0.5));
  c.distance = s.distance.data();
  s.coord = {0.3f, 0.6f, 0.52f, 0.05f};
  s.rad[0] = 0.05F;
  s.mass[0] = 2.0F;
  c.sim_time = 0.0;
  distance_grid_pass(c);
  EXPECT_NEAR(s.crad[0], 0.04, 1e-6);
  EXPECT_EQ(s.force[2], 0.0F);
  s.crad[0] = 0.05F;
  c.sim_time = 1.0e-3;
  distance_grid_pass(c);
  const double expected = 0.1 * (0.05 - 0.04) * 2.0 / (1.0e-6 * 1.0e-6);
  EXPECT_NEAR(s.force[2], expected, 1e-4 * expected);
  EXPECT_NEAR(s.force[0], 0.0, 1e-6 * expected);
  // Far from the plane, or outside the grid: no force.
  for (const float z : {0.9f, 1.2f}) {
    s.force = {0, 0, 0, 0};
    s.coord[2] = z;
    distance_grid_pass(c);
    EXPECT_EQ(s.force[2], 0.0F) << z;
  }
}

// ---- penalty variant --------------------------------------------------------

// Face 1: z = 0 over [0, 40] x [-20, 20], normal +z; face 2: x = 0 over
// [-20, 20] x [0, 40], normal +x. An SPH-type particle of radius 20 and
// contact radius 10.
void corner(Scene& s) {
  const double bottom[4][3] = {{0, -20, 0}, {40, -20, 0}, {40, 20, 0}, {0, 20, 0}};
  const double wall[4][3] = {{0, -20, 0}, {0, 20, 0}, {0, 20, 40}, {0, -20, 40}};
  s.add_face(bottom, 1.0);
  s.add_face(wall, 1.0);
  s.rad[0] = 20.0F;
  s.crad[0] = 10.0F;
}

TEST(PenaltyContactPass, TwoPenetrationsShareKTimesTheLargest) {
  // At (9, 0, 7): penetration 1 into the wall, 3 into the bottom; the
  // forces are k 3 (1/4) along +x and k 3 (3/4) along +z.
  Scene s;
  corner(s);
  s.coord = {9.0f, 0.0f, 7.0f, 0.0f};
  s.eta[0] = 5.0F;
  ParticleContactContext c = s.context(4);
  c.stiffness = -2.0;
  penalty_contact_pass(c);
  const double k = std::numbers::pi * 400.0 * 2.0;
  EXPECT_NEAR(s.force[0], k * 3.0 * 0.25, 1e-4 * k);
  EXPECT_NEAR(s.force[2], k * 3.0 * 0.75, 1e-4 * k);
  EXPECT_NEAR(s.face_imp[4], -k * 3.0 * 0.75 * 1.0e-6, 1e-10 * k);
  EXPECT_NEAR(s.face_imp[6], -k * 3.0 * 0.25 * 1.0e-6, 1e-10 * k);
  EXPECT_NEAR(s.part(10), -k * 3.0 * 0.25 * 1.0e-6, 1e-10 * k);
  EXPECT_NEAR(s.part(12), -k * 3.0 * 0.75 * 1.0e-6, 1e-10 * k);
  EXPECT_EQ(s.part(13), 2.0);
  EXPECT_NEAR(s.part(14), 3.0, 1e-5);
  EXPECT_NEAR(s.eta[0], 3.0, 1e-5);
  EXPECT_EQ(s.tsearch[0], 0.0F);
  EXPECT_NEAR(c.dt_limit, 0.5 * std::sqrt(1.0 / k), 1e-12);
}

TEST(PenaltyContactPass, TheSpringsWorkIsBookedHalfBeforeAndHalfAfterTheUpdate) {
  // The corner of the last test, the particle moving at (1, 0, -2), the
  // bottom's nodes at (0, 0, -0.5). The forces on the faces are G_b = -k 3
  // (3/4) z and G_w = -k 3 (1/4) x; the first half of their work is
  // mid/2 sum G . (v_p - v_f), and G is held for the particle and, a
  // quarter each, for the face nodes.
  Scene s;
  corner(s);
  s.coord = {9.0f, 0.0f, 7.0f, 0.0f};
  s.pvelo = {1.0f, 0.0f, -2.0f, 0.0f};
  for (int n = 0; n < 4; ++n) s.velo[3 * n + 2] = -0.5;
  s.eta[0] = 5.0F;
  ParticleContactContext c = s.context(4);
  c.stiffness = -2.0;
  penalty_contact_pass(c);
  const double k = std::numbers::pi * 400.0 * 2.0;
  const double bottom = -k * 2.25, wall = -k * 0.75;
  const double first = 0.5 * 1.0e-6 * (bottom * (-2.0 + 0.5) + wall * 1.0);
  EXPECT_NEAR(c.contact_work, first, 1e-6 * std::fabs(first));
  EXPECT_NEAR(s.damping[0], wall, 1e-6 * k);
  EXPECT_NEAR(s.damping[2], bottom, 1e-6 * k);
  for (int n = 0; n < 4; ++n) {
    EXPECT_NEAR(s.node_damping[3 * n + 2], 0.25 * bottom, 1e-6 * k) << "bottom node " << n;
    EXPECT_NEAR(s.node_damping[3 * (n + 4)], 0.25 * wall, 1e-6 * k) << "wall node " << n;
  }
  // The update moved everything: the next pass (the particle now out of
  // reach) books the second half with the new velocities and lets go.
  s.coord = {20.0f, 0.0f, 60.0f, 0.0f};
  s.pvelo = {0.5f, 0.0f, -1.0f, 0.0f};
  for (int n = 0; n < 4; ++n) s.velo[3 * n + 2] = -0.6;
  penalty_contact_pass(c);
  const double second = 0.5 * 1.0e-6 * (bottom * (-1.0 + 0.6) + wall * 0.5);
  EXPECT_NEAR(c.contact_work, first + second, 1e-6 * std::fabs(first));
  EXPECT_EQ(s.part(13), 2.0) << "no new contact";
  for (const float v : s.damping) EXPECT_EQ(v, 0.0F);
  for (const float v : s.node_damping) EXPECT_EQ(v, 0.0F);
}

TEST(PenaltyContactPass, BeyondThePassThroughBoundThereIsNoContact) {
  // The same corner with eta 1: penetration 3 exceeds 1 + 1.5 dt |v|, so
  // the bottom is taken as passed through; the wall's 1 still counts.
  Scene s;
  corner(s);
  s.coord = {9.0f, 0.0f, 7.0f, 0.0f};
  s.eta[0] = 1.0F;
  ParticleContactContext c = s.context(4);
  c.stiffness = -2.0;
  penalty_contact_pass(c);
  const double k = std::numbers::pi * 400.0 * 2.0;
  EXPECT_NEAR(s.force[0], k * 1.0, 1e-4 * k);
  EXPECT_EQ(s.force[2], 0.0F);
  EXPECT_EQ(s.part(13), 1.0);
  // With eta 0 neither counts: no force, and a budget from the nearest gap.
  s.force = {0, 0, 0, 0};
  s.eta[0] = 0.0F;
  penalty_contact_pass(c);
  EXPECT_EQ(s.force[0], 0.0F);
  EXPECT_EQ(s.force[2], 0.0F);
  EXPECT_NEAR(s.tsearch[0], 1.0, 1e-5);
}

TEST(PenaltyContactPass, AtTimeZeroAnOverlapShrinksTheContactRadiusWithoutForce) {
  // Radius 20: c = 10 at time zero; the centre 0.3 c = 3 above the bottom
  // (away from the wall) leaves c = 3 and no force. A centre behind the
  // bottom's plane gets no contact and keeps c = 10.
  for (const float z : {3.0f, -3.0f}) {
    SCOPED_TRACE(z);
    Scene s;
    corner(s);
    s.coord = {25.0f, 0.0f, z, 0.0f};
    s.crad[0] = 0.0F;
    ParticleContactContext c = s.context(4);
    c.stiffness = -2.0;
    c.sim_time = 0.0;
    penalty_contact_pass(c);
    EXPECT_NEAR(s.crad[0], z > 0.0f ? 3.0 : 10.0, 1e-5);
    EXPECT_EQ(s.force[2], 0.0F);
    EXPECT_EQ(s.part(13), 0.0);
  }
}

}  // namespace structure_contact_test
