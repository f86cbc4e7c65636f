// Projection of a contact point onto a contact face: the right triangle
// (1,0,0) (0,1,0) (0,0,0) facing +z, a flat linear parent face of its own.
#include <gtest/gtest.h>

#include <cmath>

#include "contact/contact_projection.h"
#include "model/run_controls.h"
#include "state/run_control.h"

namespace {

const double corners[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};

ProjectionFace unit_triangle() {
  ProjectionFace face;
  const double root_half = std::sqrt(0.5);
  const double frames[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {-root_half, -root_half, 0, root_half}};
  for (int k = 0; k < 3; ++k) {
    for (int w = 0; w < 4; ++w) face.frame[k][w] = frames[k][w];
    for (int d = 0; d < 3; ++d) face.corner[k][d] = corners[3 * k + d];
  }
  const double parloc[6] = {1, 0, 0, 1, 0, 0};
  for (int w = 0; w < 6; ++w) face.parloc[w] = parloc[w];
  face.face_type = 1;
  face.nodes = corners;
  face.nodes_old = corners;
  face.normal[2] = 1.0;
  return face;
}

struct Row {
  const char* why;
  double time;
  double x[3], x_old[3];
  double a;           // n_f . n_c
  double pene;        // stored penetration before
  double allowance;   // z_0
  double initial_offset;  // z_25
  // expected
  int32_t contact, capture;
  double g, g_eff, distance, pene_after, offset_after;
};

}  // namespace

TEST(ContactProjection, TableOfPointPositions) {
  const double outside = std::sqrt(0.01 * 0.01 + 0.5 * 0.5 * 0.5);
  const Row rows[] = {
      {"in front of the face: no contact, the gap is the distance", 1e-3,
       {0.25, 0.25, 0.05}, {0.25, 0.25, 0.05}, -1, 0, 0, 0, 0, 0, -0.05, 0, 0.05, 0, 0},
      {"behind, in contact last step and moving in: contact with the full depth", 1e-3,
       {0.25, 0.25, -0.05}, {0.25, 0.25, -0.048}, -1, 0.048f, 0, 0, 1, 1, 0.05, 0.05, 0.05, 0.05f, 0},
      {"beside the face (l3 = -0.5): the distance adds the height beyond the edge", 1e-3,
       {1.2, 0.3, -0.01}, {1.2, 0.3, -0.01}, -1, 0, 0, 0, 0, 0, 0.01, 0, outside, 0, 0},
      {"deeper than the motion allows, at rest: not captured", 1e-3,
       {0.05, 0.5, -0.15}, {0.05, 0.5, -0.15}, -0.9, 0, 0, 0, 0, 0, 0.15, 0, 0.15, 0, 0},
      {"the same point sliding 0.15 across the near edge: captured, the excess kept as offset", 1e-3,
       {0.05, 0.5, -0.15}, {-0.1, 0.5, -0.15}, -0.9, 0, 0, 0, 1, 1, 0.15, 0.105, 0.15, 0.15f, 0.045f},
      {"time 0: the initial penetration up to z_25 becomes the offset", 0.0,
       {0.25, 0.25, -0.06}, {0.25, 0.25, -0.06}, -1, 0, 0.1, 0.02, 1, 1, 0.06, 0.04, 0.06, 0.06f, 0.02f},
      {"within a thousandth of the smallest height: touching, no penetration", 1e-3,
       {0.25, 0.25, 0.0005}, {0.25, 0.25, 0.0005}, -1, 0.03f, 0, 0, -1, 1, -0.0005, 0, 0.0005, 0, 0},
  };
  const ProjectionFace face = unit_triangle();
  for (const Row& row : rows) {
    step_clock.time = row.time;
    ProjectionPoint point;
    for (int d = 0; d < 3; ++d) {
      point.x[d] = row.x[d];
      point.x_old[d] = row.x_old[d];
    }
    point.size = 0.4;
    point.half_thickness = 1.0;
    point.previous_penetration = row.pene;
    point.initial_allowance = row.allowance;
    point.initial_offset = row.initial_offset;
    point.normal_dot = row.a;
    float pene = static_cast<float>(row.pene), offset = 0.0f;
    ProjectionResult out;
    project_point_on_face(face, point, pene, offset, out);
    EXPECT_EQ(out.contact, row.contact) << row.why;
    EXPECT_EQ(out.capture, row.capture) << row.why;
    EXPECT_NEAR(out.g, row.g, 1e-12) << row.why;
    EXPECT_NEAR(out.g_eff, row.g_eff, 1e-7) << row.why;
    EXPECT_NEAR(out.distance, row.distance, 1e-12) << row.why;
    EXPECT_FLOAT_EQ(pene, static_cast<float>(row.pene_after)) << row.why;
    EXPECT_NEAR(offset, row.offset_after, 1e-7) << row.why;
    if (row.contact == 1) {
      EXPECT_DOUBLE_EQ(out.normal[2], 1.0) << row.why;
    }
  }
  step_clock.time = 0.0;
}

TEST(ContactProjection, AFaceUsedReversedKeepsTheContactFacesSideForTheSurfaceNormal) {
  // The parent face's nodes in the opposite circuit give a surface normal
  // of -z; the contact face (normal +z) decides the side.
  ProjectionFace face = unit_triangle();
  const double reversed[9] = {0, 1, 0, 1, 0, 0, 0, 0, 0};
  face.nodes = face.nodes_old = reversed;
  const double parloc[6] = {0, 1, 1, 0, 0, 0};
  for (int w = 0; w < 6; ++w) face.parloc[w] = parloc[w];
  step_clock.time = 1e-3;
  ProjectionPoint point;
  const double x[3] = {0.25, 0.25, -0.05};
  for (int d = 0; d < 3; ++d) point.x[d] = point.x_old[d] = x[d];
  point.size = 0.4;
  point.previous_penetration = 0.05;
  point.normal_dot = -1.0;
  float pene = 0.05f, offset = 0.0f;
  ProjectionResult out;
  project_point_on_face(face, point, pene, offset, out);
  EXPECT_EQ(out.contact, 1);
  EXPECT_NEAR(out.g, 0.05, 1e-12);
  EXPECT_DOUBLE_EQ(out.normal[2], 1.0);
  step_clock.time = 0.0;
}

// The device's projection finds a point touching within a thousandth of the
// smallest height of the candidate's triangle, as the host's does, taken
// from its corners (the device search keeps no edge frames): 7.07e-4 for
// the unit triangle, where a thousandth of the point size (0.4) is 4e-4.
// A point 5e-4 in front of the face was neither touching nor caught on the
// device while the host counted it touching, so the host examined it again
// in the next step and the device passed it over, and the two paths bounded
// the critical contact step differently from then on.
TEST(ContactProjection, TheDevicesProjectionTouchesWithinTheHostsBand) {
  const struct {
    double gap;
    int32_t contact, capture;
  } rows[] = {{5e-4, -1, 1}, {-5e-4, -1, 1}, {7.5e-4, 0, 0}};
  ProjectionFace face = unit_triangle();
  for (auto& frame : face.frame)
    for (double& word : frame) word = 0.0;
  const float record[4] = {0.25f, 0.25f, 0.0f, 0.25f};
  step_clock.time = 1e-3;
  for (const auto& row : rows) {
    ProjectionPoint point;
    const double x[3] = {0.25, 0.25, row.gap};
    for (int d = 0; d < 3; ++d) point.x[d] = point.x_old[d] = x[d];
    point.size = 0.4;
    point.half_thickness = 1.0;
    point.normal_dot = -1.0;
    float pene = 0.0f, offset = 0.0f;
    ProjectionResult out;
    project_point_on_face_gpu(face, point, record, 0.0, pene, offset, out);
    EXPECT_EQ(out.contact, row.contact) << "gap " << row.gap;
    EXPECT_EQ(out.capture, row.capture) << "gap " << row.gap;
    EXPECT_NEAR(out.distance, std::abs(row.gap), 1e-12) << "gap " << row.gap;
  }
  step_clock.time = 0.0;
}
