// The particle-face tests of the binning and collision passes on one flat
// face: contact behind a face with and without the previous near-face list,
// leak rejection by speed, a crossing where the node normals fan out,
// separation, shell flips, the inside limits and the collision pass's first
// contact and contact normal.
#include "particles/particle_face_tests.h"

#include "face_model_view.h"
#include "state/run_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace face_tests_test {

int32_t part_seven(int32_t, int32_t) {
  return 7;
}

// Face 1: the square [0, 2] x [0, 2] at z = 0 (type 2, nodes 1-4), normal
// +z. Face 2: the triangle of nodes 1, 2, 4 (type 1). Every face node's
// velocity is its own node's.
struct FaceFixture {
  std::vector<int32_t> face1{1, 2, 3, 4, 2, 2, 1, 2, 4, 0, 1, 1};
  std::vector<int32_t> face4{1, 1, 1}, face5{0};
  std::vector<int32_t> face_ext{1, 1};
  std::vector<int32_t> face2{1, 2, 3}, face3{1, 1, 2, 1};
  std::vector<double> face_area{4.0, 2.0}, face_norm{0, 0, 1, 0, 0, 1};
  std::vector<double> coords{0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
  std::vector<double> velo = std::vector<double>(12, 0.0);
  std::vector<double> normals{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  std::vector<int32_t> icon1{1, 2, 3, 4, 5}, icon2{1, 2, 3, 4};
  std::vector<double> rcon2{1, 1, 1, 1};
  std::vector<int32_t> list = std::vector<int32_t>(particle_near_face_slots, 0);
  std::vector<int32_t> previous = std::vector<int32_t>(particle_near_face_slots, 0);
  double time_step = 1.0e-3;

  ParticleFaceModel model() const { return face_model_view(*this, time_step, part_seven); }
  ParticleNearFaces near() {
    ParticleNearFaces n;
    n.list = list.data();
    n.previous = previous.data();
    return n;
  }
};

constexpr double reach = 0.1, extra_depth = 0.05;  // allowed depth 0.002 + 0.05

// Face 1 narrowed to the side of a plate one element thick: [0, 0.02] x
// [0, 0.2] at z = 0, its node normals those of the plate's large faces
// beside it, tilted 84 degrees outwards (-x at x = 0, +x at x = 0.02); face
// 2 is its triangle of nodes 1, 2 and 4.
FaceFixture narrow_face() {
  FaceFixture fx;
  fx.coords = {0, 0, 0, 0.02, 0, 0, 0.02, 0.2, 0, 0, 0.2, 0};
  const double a = std::cos(84.0 * M_PI / 180.0), b = std::sin(84.0 * M_PI / 180.0);
  fx.normals = {-b, 0, a, b, 0, a, b, 0, a, -b, 0, a};
  fx.face_area = {0.004, 0.002};
  return fx;
}

struct CandidateCase {
  const char* name;
  double z, vz;
  bool previously_near;
  int32_t contact, found, entry;  // contact flag, recorded, near-list entry (0: none)
};

TEST(ParticleFaceCandidate, ContactBehindAFace) {
  // Face size a_max = 2; the leak test lets through |v| > 2 / (4 dt) = 500.
  const CandidateCase cases[] = {
      {"behind, near before, approaching", -0.02, -1.0, true, 1, 1, 1},
      {"behind, not near before, slow", -0.02, -1.0, false, 0, 0, -1},
      {"behind, not near before, fast", -0.02, -600.0, false, 1, 1, 1},
      {"behind, separating", -0.02, 1.0, true, 1, 0, -1},
      {"in front within reach", 0.05, -1.0, true, 1, 0, 1},
      {"deeper than allowed, near", -0.06, -1.0, true, 0, 0, -1},
      {"far in front", 0.5, -1.0, true, 0, 0, 0},
  };
  for (const CandidateCase& c : cases) {
    SCOPED_TRACE(c.name);
    FaceFixture fx;
    if (c.previously_near) fx.previous[3] = -1;
    const ParticleFaceModel m = fx.model();
    ParticleNearFaces near = fx.near();
    const double x[3] = {1.2, 0.6, c.z}, v[3] = {0.0, 0.0, c.vz};
    double deepest = 0.0, closest = 1e30;
    ParticleFaceTest t;
    ParticleFaceContact contact;
    particle_face_candidate(m, 1, x, v, reach, extra_depth, near, deepest, closest, t, contact);
    EXPECT_EQ(t.contact, c.contact);
    EXPECT_EQ(contact.found, c.found);
    EXPECT_EQ(near.count, c.entry == 0 ? 0 : 1);
    EXPECT_EQ(fx.list[0], c.entry);
    EXPECT_NEAR(t.projection.zeta, c.z, 1e-9);
    EXPECT_NEAR(closest, std::fabs(c.z), 1e-9);
    if (c.found == 1) {
      EXPECT_EQ(contact.face, 1);
      EXPECT_EQ(contact.part, 7);
      EXPECT_EQ(contact.face_type, 2);
      EXPECT_NEAR(contact.penetration, c.z, 1e-9);
      EXPECT_EQ(deepest, t.projection.zeta);
      EXPECT_NEAR(contact.normal_velocity, c.vz, 1e-12);
      EXPECT_NEAR(contact.normal[2], 1.0, 1e-12);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(contact.weights[i], 0.25);
    } else {
      EXPECT_EQ(deepest, 0.0);
    }
  }
}

TEST(ParticleFaceCandidate, OnlyADeeperContactIsRecordedAndMovingFacesCount) {
  FaceFixture fx;
  fx.previous[0] = 1;
  // The face moves down faster than the particle: it is not approaching.
  for (int k = 0; k < 4; ++k) fx.velo[3 * k + 2] = -2.0;
  const ParticleFaceModel m = fx.model();
  ParticleNearFaces near = fx.near();
  const double x[3] = {1.0, 1.0, -0.02}, v[3] = {0.0, 0.0, -1.0};
  double deepest = 0.0, closest = 1e30;
  ParticleFaceTest t;
  ParticleFaceContact contact;
  particle_face_candidate(m, 1, x, v, reach, extra_depth, near, deepest, closest, t, contact);
  EXPECT_EQ(contact.found, 0);
  // At rest the face is approached, but a deeper contact is already held.
  for (int k = 0; k < 4; ++k) fx.velo[3 * k + 2] = 0.0;
  deepest = -0.03;
  particle_face_candidate(m, 1, x, v, reach, extra_depth, near, deepest, closest, t, contact);
  EXPECT_EQ(contact.found, 0);
  EXPECT_EQ(deepest, -0.03);
  EXPECT_EQ(near.count, 2);
}

TEST(ParticleFaceCandidate, ACrossingIsFoundWhereTheNodeNormalsFanOut) {
  // A particle 0.7 mm behind the narrow face at x = 0.015 finds no point
  // on it along the node normals. Moving at 40 (4 dt |v| = 0.16 below the face's size 0.2),
  // with no entry in its previous near-face list, it is in contact only
  // when it lay in front of the face's plane at its previous binning.
  struct Case {
    const char* name;
    bool known;  // the previous position is known
    double z0;   // where it was
    int32_t found;
  };
  const Case cases[] = {
      {"crossed since its previous binning", true, 0.0005, 1},
      // An impact left it on the face; stored in single precision, it lay
      // a rounding (below 4 float epsilons of its coordinates) behind.
      {"on the face's plane at its previous binning, a rounding behind", true, -2.0e-8, 1},
      {"behind the face's plane at its previous binning too", true, -0.0002, 0},
      {"previous position not known", false, 0.0005, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaceFixture fx = narrow_face();
    const ParticleFaceModel m = fx.model();
    ParticleNearFaces near = fx.near();
    const double x0[3] = {0.015, 0.1, c.z0};
    if (c.known) near.previous_position = x0;
    const double x[3] = {0.015, 0.1, -0.0007}, v[3] = {0.0, 0.0, -40.0};
    double deepest = 0.0, closest = 1e30;
    ParticleFaceTest t;
    ParticleFaceContact contact;
    particle_face_candidate(m, 1, x, v, reach, extra_depth, near, deepest, closest, t, contact);
    EXPECT_EQ(contact.found, c.found);
    if (c.found == 1) {
      EXPECT_NEAR(contact.penetration, -0.0007, 1e-9);
      EXPECT_NEAR(contact.normal[2], 1.0, 1e-9);
      EXPECT_NEAR(contact.normal_velocity, -40.0, 1e-9);
    }
  }
}

// A particle that crossed the narrow face in its step is in contact at its
// own depth and pushed back along the face's normal. Near the edge of the
// quadrilateral the node normals reach a particle 0.4 mm behind it only
// from a point near the edge, 1.5 mm away along them: deeper than the step
// allows (0.0001 + 0.001). On the triangle of nodes 1, 2 and 4 (face 2: the
// node at x = 0.02 leaning +x, those at x = 0 leaning -x) they reach a
// particle 0.1 mm behind it, but near the leaning edges only along normals
// almost in the face's plane, and the push was a fraction of the depth (in
// the middle, where they sum to a tenth of a unit, ten times the depth).
TEST(ParticleFaceCandidate, ACrossingNearTheEdgeOfANarrowFaceIsFoundWhereTheNodeNormalsPutItTooDeep) {
  struct Case {
    int32_t face;
    double x, y, z0, z, entered;
  };
  const Case cases[] = {
      {1, 0.0045, 0.1, 0.0006, -0.0004, 0.6},
      {2, 0.001, 0.05, 0.0001, -0.0001, 0.5},
      {2, 0.0075, 0.05, 0.0001, -0.0001, 0.5},
      {2, 0.014, 0.05, 0.0001, -0.0001, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("face " + std::to_string(c.face) + " at x = " + std::to_string(c.x));
    FaceFixture fx = narrow_face();
    fx.previous[0] = c.face;
    const ParticleFaceModel m = fx.model();
    ParticleNearFaces near = fx.near();
    const double x0[3] = {c.x, c.y, c.z0};
    near.previous_position = x0;
    const double x[3] = {c.x, c.y, c.z}, v[3] = {0.0, 0.0, -1.0};
    double deepest = 0.0, closest = 1e30;
    ParticleFaceTest t;
    ParticleFaceContact contact;
    particle_face_candidate(m, c.face, x, v, reach, 0.001, near, deepest, closest, t, contact);
    ASSERT_EQ(contact.found, 1);
    EXPECT_NEAR(contact.penetration, c.z, 1e-12);
    EXPECT_NEAR(contact.normal[2], 1.0, 1e-12);
    EXPECT_NEAR(contact.normal_velocity, -1.0, 1e-12);
    EXPECT_NEAR(contact.entered, c.entered, 1e-9);
  }
}

// The corner of a plate one element thick that stands on a box's face: its
// side [0, 0.02] x [0, 0.2] at z = 0 (face 1, normal +z) and its back on
// the box's face x = 0.02 (face 2, normal +x, down to z = -0.2), node
// normals as a plate's large faces give them. Beside the plate (z > 0) the
// air lies behind the back face's plane.
struct PlateCorner : FaceFixture {
  PlateCorner() {
    face1 = {1, 2, 3, 4, 2, 0, 2, 5, 6, 3, 2, 0};
    face3 = {1, 1, 1, 1};
    face_area = {0.004, 0.04};
    face_norm = {0, 0, 1, 1, 0, 0};
    coords = {0, 0, 0, 0.02, 0, 0, 0.02, 0.2, 0, 0, 0.2, 0, 0.02, 0, -0.2, 0.02, 0.2, -0.2};
    velo.assign(18, 0.0);
    const double a = std::cos(84.0 * M_PI / 180.0), b = std::sin(84.0 * M_PI / 180.0);
    normals = {-b, 0, a, b, 0, a, b, 0, a, -b, 0, a, 1, 0, 0, 1, 0, 0};
    icon1 = {1, 2, 3, 4, 5, 6, 7};
    icon2 = {1, 2, 3, 4, 5, 6};
    rcon2.assign(6, 1.0);
    step_clock.step = 1.0e-6;
    previous[0] = 1;
    previous[1] = -2;  // beside the plate, behind the back face's plane
  }

  // Both faces tested in the given order, as one particle's search.
  ParticleFaceContact search(const double x0[3], const double x[3], const double v[3], std::array<int32_t, 2> order,
                             ParticleFaceTest& t) {
    std::fill(list.begin(), list.end(), 0);
    const ParticleFaceModel m = model();
    ParticleNearFaces near = this->near();
    near.previous_position = x0;
    double deepest = 0.0, closest = 1e30;
    ParticleFaceContact contact;
    for (int32_t f : order) particle_face_candidate(m, f, x, v, 0.001, 0.001, near, deepest, closest, t, contact);
    return contact;
  }
};

// The face a particle went in through takes the impact: the one whose plane
// it crossed last in its step, not the one it lies deepest behind.
TEST(ParticleFaceCandidate, TheFaceAParticleWentInThroughTakesTheImpact) {
  struct Case {
    const char* name;
    double x0[3], x[3], v[3];
    int32_t face;  // 0: no contact
  };
  const Case cases[] = {
      // Beside the plate, just off the box's face, it moves down and back
      // from it: it crosses the side's plane 0.4 mm from the box's face, and
      // lies 0.9 mm behind the back face's plane (as it did before) but
      // only 7 um behind the side.
      {"slid in along the box's face", {0.0195, 0.1, 5e-7}, {0.0191, 0.1, -7e-6}, {-500, 0, -10}, 1},
      // Through the corner from beyond both faces: the back face's plane
      // first (at a third of the step), then the side's (at 0.6): it went
      // in through the side, though deeper behind the back face.
      {"through the corner, the side's plane last", {0.0204, 0.1, 0.0006}, {0.0192, 0.1, -0.0004}, {-1, 0, -1}, 1},
      // The same with the planes the other way round: the back face.
      {"through the corner, the back's plane last", {0.0208, 0.1, 0.0002}, {0.0196, 0.1, -0.0008}, {-1, 0, -1}, 2},
      // Beside the plate, 5 um beyond the back face's edge (inside the
      // margin of its inside test), moving away from the box's face: it
      // crossed no plane and lies beside the plate.
      {"beside the plate, beyond the back face's edge", {0.0199, 0.1, 5e-6}, {0.0195, 0.1, 5e-6}, {-400, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    for (const std::array<int32_t, 2> order : {std::array<int32_t, 2>{1, 2}, std::array<int32_t, 2>{2, 1}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", face " << order[0] << " first");
      PlateCorner corner;
      ParticleFaceTest t;
      const ParticleFaceContact contact = corner.search(c.x0, c.x, c.v, order, t);
      EXPECT_EQ(contact.found == 1 ? contact.face : 0, c.face);
      // The face that took it is in front of the particle's next search;
      // the other, which it still lies behind, is not.
      if (c.face != 0) {
        for (int32_t f : {1, 2})
          EXPECT_EQ(std::count(corner.list.begin(), corner.list.end(), f == c.face ? f : -f), 1) << "face " << f;
      }
    }
  }
}

TEST(ParticleFaceCandidate, AFaceThatIsNotExteriorIsNotTested) {
  FaceFixture fx;
  fx.face_ext[0] = 0;
  const ParticleFaceModel m = fx.model();
  ParticleNearFaces near = fx.near();
  const double x[3] = {1.0, 1.0, -0.02}, v[3] = {0.0, 0.0, -1.0};
  double deepest = 0.0, closest = 1e30;
  ParticleFaceTest t;
  t.contact = 5;
  t.projection.zeta = 3.0;
  ParticleFaceContact contact;
  particle_face_candidate(m, 1, x, v, reach, extra_depth, near, deepest, closest, t, contact);
  EXPECT_EQ(t.face_type, 2);
  EXPECT_EQ(t.nodes[3], 4);
  EXPECT_EQ(t.contact, 5);
  EXPECT_EQ(t.projection.zeta, 3.0);
  EXPECT_EQ(near.count, 0);
  EXPECT_EQ(closest, 1e30);
}

// A shell flips for a particle that crossed its plane from behind within
// the last step, and then pushes it back; one that was in front a step
// earlier leaves the shell as it is.
TEST(ParticleFaceCandidate, AShellFlipsForAParticleCrossingFromBehind) {
  FaceFixture fx;
  fx.face3[1] = 100;
  fx.previous[0] = 1;
  const ParticleFaceModel m = fx.model();
  const double v[3] = {0.0, 0.0, 1.0};
  {
    ParticleNearFaces near = fx.near();
    const double x[3] = {1.0, 1.0, 0.0005};  // e - dt u = -0.0005
    double deepest = 0.0, closest = 1e30;
    ParticleFaceTest t;
    ParticleFaceContact contact;
    particle_face_candidate(m, 1, x, v, reach, extra_depth, near, deepest, closest, t, contact);
    EXPECT_EQ(t.reversed, 1);
    EXPECT_EQ(t.nodes[1], 3);
    EXPECT_NEAR(t.projection.zeta, -0.0005, 1e-9);
    ASSERT_EQ(contact.found, 1);
    EXPECT_NEAR(contact.normal[2], -1.0, 1e-12);
    EXPECT_NEAR(contact.normal_velocity, -1.0, 1e-12);
  }
  {
    ParticleNearFaces near = fx.near();
    const double x[3] = {1.0, 1.0, 0.002};  // e - dt u = 0.001
    double deepest = 0.0, closest = 1e30;
    ParticleFaceTest t;
    ParticleFaceContact contact;
    particle_face_candidate(m, 1, x, v, reach, extra_depth, near, deepest, closest, t, contact);
    EXPECT_EQ(t.reversed, 0);
    EXPECT_NEAR(t.projection.zeta, 0.002, 1e-9);
    EXPECT_EQ(t.contact, 1);
    EXPECT_EQ(contact.found, 0);
  }
}

// Inside limits through the candidate test: a particle just behind the
// face, just inside and just outside 0.003 (triangle, area coordinate) and
// 0.001 (quadrilateral, xi).
TEST(ParticleFaceCandidate, InsideLimits) {
  struct Case {
    int32_t face;
    double x, y;
    bool crossed;  // from in front of the face since the previous binning
    int32_t contact;
  };
  // Triangle 1-2-4: L2 = x / 2 is the coordinate of node 2; L2 = -0.0029
  // at x = -0.0058. Square: xi = x - 1. Beyond the edges, in the margin
  // the inside test allows, only a particle that crossed the face's plane
  // is in contact: one that was behind it already lies beside the face.
  const Case cases[] = {{2, -0.0058, 0.5, true, 1}, {2, -0.0062, 0.5, true, 0}, {1, 2.0009, 1.0, true, 1},
                        {1, 2.0011, 1.0, true, 0},  {1, 2.0009, 1.0, false, 0}, {1, 1.9991, 1.0, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "face " << c.face << " x " << c.x << (c.crossed ? " crossed" : ""));
    FaceFixture fx;
    fx.previous[0] = c.face;
    const ParticleFaceModel m = fx.model();
    ParticleNearFaces near = fx.near();
    const double x0[3] = {c.x, c.y, c.crossed ? 0.0005 : -0.0005};
    near.previous_position = x0;
    const double x[3] = {c.x, c.y, -0.001}, v[3] = {0.0, 0.0, -1.0};
    double deepest = 0.0, closest = 1e30;
    ParticleFaceTest t;
    ParticleFaceContact contact;
    particle_face_candidate(m, c.face, x, v, reach, extra_depth, near, deepest, closest, t,
                            contact);
    EXPECT_EQ(t.contact, c.contact);
    EXPECT_EQ(contact.found, c.contact);
  }
}

TEST(ParticleFaceContactPoint, TheFirstContactBehindAFaceIsRecorded) {
  FaceFixture fx;
  const ParticleFaceModel m = fx.model();
  const double v[3] = {0.0, 0.0, -1.0};
  // In front within reach: inside, nothing recorded.
  {
    const double x[3] = {1.0, 1.0, 0.01};
    float r3 = 0.005F;
    double closest = 1e30;
    ParticleFaceTest t;
    ParticleFaceContact contact;
    particle_face_contact_point(m, 1, x, v, 0.01, 0.01, r3, closest, t, contact);
    EXPECT_EQ(t.contact, 1);
    EXPECT_EQ(contact.found, 0);
    EXPECT_EQ(r3, 0.005F);
    EXPECT_NEAR(closest, 0.01, 1e-7);
  }
  // Behind: recorded on the square; the triangle behind which the particle
  // also lies is then only measured.
  const double x[3] = {0.5, 0.5, -0.01};
  float r3 = 0.005F;
  double closest = 1e30;
  ParticleFaceTest t;
  ParticleFaceContact contact;
  particle_face_contact_point(m, 1, x, v, 0.01, 0.01, r3, closest, t, contact);
  ASSERT_EQ(contact.found, 1);
  EXPECT_EQ(contact.face, 1);
  EXPECT_NEAR(contact.distance, -0.01, 1e-8);
  EXPECT_NEAR(contact.normal_velocity, -1.0, 1e-12);
  EXPECT_NEAR(contact.contact_normal[2], 1.0, 1e-12);
  EXPECT_NEAR(r3, 0.01F, 1e-7F);
  particle_face_contact_point(m, 2, x, v, 0.01, 0.01, r3, closest, t, contact);
  EXPECT_EQ(t.contact, 1);
  EXPECT_EQ(contact.face, 1);
}

// Node normals all tilted to (0.6, 0, 0.8): a contact point just beyond
// edge 2-3 (xi = 1.0005, still inside the 0.001 limit) takes its contact
// normal from the node normals, not from the face.
TEST(ParticleFaceContactPoint, BeyondTheEdgeTheNodeNormalsGiveTheContactNormal) {
  FaceFixture fx;
  for (int k = 0; k < 4; ++k) {
    fx.normals[3 * k] = 0.6;
    fx.normals[3 * k + 2] = 0.8;
  }
  const ParticleFaceModel m = fx.model();
  // zeta = -0.01 shifts the offset face by -0.006 in x. (eta = 0.3 keeps
  // the limited Newton steps from landing on xi = 1, where the residual
  // 0.0005 would already pass for converged.)
  const double x[3] = {1.9945, 1.3, -0.008}, v[3] = {0.0, 0.0, -1.0};
  float r3 = 0.0F;
  double closest = 1e30;
  ParticleFaceTest t;
  ParticleFaceContact contact;
  particle_face_contact_point(m, 1, x, v, 0.01, 0.01, r3, closest, t, contact);
  EXPECT_NEAR(t.projection.local[0], 1.0005, 1e-6);
  EXPECT_NEAR(t.excess, 0.0005, 1e-6);
  ASSERT_EQ(contact.found, 1);
  EXPECT_NEAR(contact.normal[2], 1.0, 1e-9);
  EXPECT_NEAR(contact.contact_normal[0], 0.6, 1e-9);
  EXPECT_NEAR(contact.contact_normal[2], 0.8, 1e-9);
  // Normal distance |cos| zeta with cos = |unit(D) . n| = 0.8.
  EXPECT_NEAR(contact.distance, -0.008, 1e-6);
}

TEST(ParticleFaceWeights, EachFaceTypeSharesTheWholeImpulse) {
  const int32_t counts[7] = {0, 3, 4, 6, 9, 10, 16};
  for (int32_t type = 1; type <= 6; ++type) {
    double w[16];
    particle_face_weights(type, w);
    double sum = 0.0;
    for (int32_t i = 0; i < counts[type]; ++i) sum += w[i];
    for (int32_t i = counts[type]; i < 16; ++i) EXPECT_EQ(w[i], 0.0);
    EXPECT_NEAR(sum, 1.0, 1e-5) << "type " << type;
  }
}

}  // namespace face_tests_test
