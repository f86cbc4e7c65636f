// Geometry of the *CONTACT faces (triangles cut from exterior faces), kept
// current by the main thread for the candidate search and the search thread:
//  - contact_face_geometry: unit normal, area and the three edge frames of
//    every contact face from its corners' current positions (every step);
//  - face_bulge_heights: how far the nodes of each exterior face stand out of
//    its mean plane on either side (at every rebuild of the candidate lists);
//  - contact_face_search_sizes: the curvature allowance and search thickness
//    of every active contact face and the characteristic length of the
//    contact mesh (at every rebuild).
//
// The edge frame of corner k is the unit in-plane vector normal to the edge
// opposite k, pointing at k, followed by the height of k over that edge, so
// that the area coordinates of a point x are
//   l1 = (x - x3).u1 / height1,  l2 = (x - x3).u2 / height2,  l3 = 1 - l1 - l2.
// A degenerate face (zero area: coincident or collinear corners) has no such
// frames: its normal, area, frames and heights are stored as 0, and the
// candidate search and the point search leave it out while it stays so.
#pragma once

#include <cstdint>

#include "database/work_arrays.h"

// Entry k (1-based) of the four singles of a contact face's normal record or
// of one of its edge frames (ip_csup_norm, ip_csup_h1 .. ip_csup_h3).
inline float& contact_face_word(int64_t segment, int32_t face, int32_t k) {
  return sa[segment + 4 * int64_t{face - 1} + k - 1];
}

// True while the contact face has no valid edge frames (a corner height of
// 0 from the last geometry update).
inline bool contact_face_degenerate(int32_t face) {
  return contact_face_word(ip_csup_h1, face, 4) == 0.0f ||
         contact_face_word(ip_csup_h2, face, 4) == 0.0f ||
         contact_face_word(ip_csup_h3, face, 4) == 0.0f;
}


void contact_face_geometry();
void face_bulge_heights();
// Returns the characteristic length L of the active contact faces.
double contact_face_search_sizes();
