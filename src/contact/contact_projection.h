// Projection of one contact point onto one candidate contact face: the flat
// projection onto the triangle, a correction onto the curved parent face,
// the penetration along the surface normal, and the motion-dependent
// tolerances that decide whether the point is captured (in contact or just
// touching). The point's penetration and penetration offset are updated.
//
// Area coordinates on the triangle come from its edge frames (see
// contact_face_geometry.h). The penetration g is measured along the surface
// normal n of the candidate's parent face, positive when the point lies
// behind the surface. The capture limit grows with the approach and sliding
// of the point in this step, so that a point that moved through the surface
// within one step is still caught.
#pragma once

#include <cstdint>

// What the projection needs of the candidate contact face c.
struct ProjectionFace {
  double frame[3][4] = {};   // edge frames of corners 1..3: unit vector, height
  double corner[3][3] = {};  // current corner positions
  double parloc[6] = {};     // parent-face coordinates of the corners
  int32_t face_type = 1;     // of the parent face
  const double* nodes = nullptr;      // 16 x 3 current parent-face node positions
  const double* nodes_old = nullptr;  // the same of the previous step
  double normal[3] = {};     // unit normal of c
};

// What it needs of the contact point p (of its own contact face f).
struct ProjectionPoint {
  double x[3] = {};      // current position
  double x_old[3] = {};  // previous position
  double size = 0.0;     // s: point size
  double half_thickness = 0.0;
  double previous_penetration = 0.0;  // P_prev
  double initial_allowance = 0.0;     // z_0
  double normal_dot = 0.0;            // a = n_f . n_c
  bool shared = false;                // f and c share a face or a node
  double curvature_f = 0.0, curvature_c = 0.0;
  int32_t edge[3] = {0, 0, 0};  // edge entries of f: 1 removes a tolerance
  double initial_offset = 0.0;  // z_25
};

struct ProjectionResult {
  double xi[3] = {};
  double g = 0.0;          // penetration
  double g_eff = 0.0;      // effective penetration (beyond the offset)
  int32_t contact = 0;     // 1 contact, -1 touching, 0 none
  int32_t capture = 0;     // 1 when contact or touching
  double u[3] = {};        // relative displacement of the point in this step
  double motion = 0.0;     // e_m
  double distance = 0.0;   // delta
  double shape[16] = {};   // shape values of the parent face at the point
  double normal[3] = {};   // surface normal at the projection
  // At time zero only: the depth of a point that lies behind the face and
  // within its footprint, but deeper than it can be caught (0 otherwise).
  double uncaught_depth = 0.0;
};

// How the capture differs with the device's projection: the edge distance
// of the edge-crossing rule is the device's exit-edge distance, a point
// that penetrated before is caught capture_extra deeper, and touching is
// within a thousandth of the point size.
struct CaptureRule {
  bool device_edge = false;
  double edge_distance = 0.0;
  double capture_extra = 0.0;
};

// Penetration, motion, capture, offset and touching of the point against
// the surface point s (s_old a step before) with normal n; out.xi holds the
// area coordinates of the foot point on entry.
void capture_point(const ProjectionFace& face, const ProjectionPoint& point, const double n[3], const double s[3],
                   const double s_old[3], const CaptureRule& rule, float& pene, float& offset,
                   ProjectionResult& out);

// The projection with the device's record of the slot (parent-face
// coordinates r1, r2, unused, exit-edge distance): no flat projection or
// refinement; the normal is the candidate contact face's.
void project_point_on_face_gpu(const ProjectionFace& face, const ProjectionPoint& point, const float record[4],
                               double capture_extra, float& pene, float& offset, ProjectionResult& out);

// pene and offset are the point's stored values (single precision),
// updated in place.
void project_point_on_face(const ProjectionFace& face, const ProjectionPoint& point, float& pene,
                           float& offset, ProjectionResult& out);
