// Corrections of the trial corner positions of a cubic hexahedron after
// the projection of a trim (for elements where the projection leaves a
// badly shaped hexahedron). Each works on the element's eight corners,
// gathered by the caller in corner order (corners 1 to 4 one end face,
// corner i + 4 joined to corner i) and scattered back after the call. They
// change trial positions only. Nothing here allocates.
#pragma once

#include <cstdint>

struct TrimCorners {
  double x[8][3];        // trial positions
  int32_t projected[8];  // 1 when the corner was moved onto the trim surface
  int32_t segment[8];    // nearest segment index of the corner's node, 0 none
  double normal[8][3];   // segment normal of the corner's node
  int32_t side[8];       // side flag: +1 on the seed side's positive distance
};

// Where the trim line turns inside an element with exactly six projected
// corners (segment normals of two projected corners more than 60 degrees
// apart, their segments at most one apart): the two corners of the edge
// opposite the last unassigned corner pair move along the line's segment
// until level with its corner point. points: the trim line's points, three
// reals each. Returns true when corners moved.
bool trim_sharpen_corner(TrimCorners& c, const double* points, int32_t point_count);

// In an element with exactly six projected corners and at least four on
// the positive side: for the first edge (in edge order) with both corners
// unprojected whose neighbour corner p lies nearly in line (|cos| >= 0.9)
// between its two neighbours q and r, p and the matching corner of the
// parallel row go to the middle of theirs. Returns true when corners moved.
bool trim_fix_collinear(TrimCorners& c);

// In an element with one to seven projected corners, for each pair of
// opposite faces whose face normals (face_normals, in the element's face
// order) are both non-zero: every corner triangle of a face (centroid,
// corner j, corner j + 1) turned against the face normal is folded, and
// both its corners go to their middle. Positions are read once per pair,
// so the later triangle decides a corner shared by two folded ones.
// Returns true when corners moved.
bool trim_repair_folded_faces(TrimCorners& c, const double (*face_normals)[3]);

// The trial positions, flags and adjacency the quadrilateral edge collapse
// reads (nodes 1-based, node k's three reals at 3 (k - 1)).
struct TrimCollapseArrays {
  double* x;                  // trial positions (written)
  const int32_t* projected;   // per node
  const int32_t* face_table;  // six integers per face: corners, type, unused
  int32_t face_count;
  const int32_t* ccon1;  // nodes + 1: first (element, family) entry around node k
  const int32_t* ccon2;  // (element, family) pairs
  // Node k (1 to 8) of an element of a hexahedron family (2, 4, 6).
  int32_t (*corner)(int32_t element, int32_t family, int32_t k);
};

// For every quadrilateral face, every edge b-a with both corners projected
// and the face's other two corners d (before b) and c (after a) not: when
// the polyline d-b-a-c bends (the smaller joint cosine below 0.5, the
// larger above 0), a and b go to their middle; then b and a are each
// nudged a tenth of an edge back toward a projected neighbour in the
// hexahedra that hold one of them but not the other, along edges not
// within |cos| 0.8 of the trim direction n (as stored).
void trim_collapse_quad_edges(const TrimCollapseArrays& a, const double n[3]);
