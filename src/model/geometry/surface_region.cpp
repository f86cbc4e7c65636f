/*
 * Grows a connected patch of exterior faces outward from seed faces, layer by layer, stopping at
 * sharp edges. grow_surface_region marks the seeds, and RegionGrowth then offers the neighbours of
 * the current layer. Both work on one flag per face: 0 not reached, -1 reached in this round, 1 in
 * the region. The finished flags are written out as faces or as the nodes of those faces.
 */
#include "model/geometry/surface_region.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/split_counts.h"
#include "model/geometry/face_access.h"
#include "model/geometry/geometry_objects.h"
#include "state/mesh_counts.h"
#include "maths/vector_routines.h"
#include "report/input_errors.h"

namespace {

// Local faces listed for an element of the family code.
int32_t listed_faces(int32_t family) {
  switch (family) {
    case family_tetl: case family_tetq: case family_tetc: return 4;
    case family_hexl: case family_hexq: case family_hexc: return 6;
    case family_pril: case family_priq: case family_pric: return 5;
    default: return 1;
  }
}

int32_t split_group(int32_t node) { return ia[ip_split_n2g + 2 * int64_t{node - 1} + 1]; }

bool face_holds_nodes(int32_t face, int32_t n1, int32_t n2) {
  // A second node of 0 counts as found, so that a single seed node is enough.
  bool has1 = false, has2 = n2 == 0;
  auto look = [&](int32_t node) {
    has1 = has1 || node == n1;
    has2 = has2 || node == n2;
  };
  for (int32_t k = 1; k <= 4; ++k) look(face_field(face, k));
  // Goes on to the face's further nodes, so a seed need not be a corner.
  for (int32_t p = ia[ip_face_4 + face - 1]; p < ia[ip_face_4 + face]; ++p) look(ia[ip_face_5 + p - 1]);
  return has1 && has2;
}

bool has_neighbour(int32_t face) {
  for (int32_t k = 0; k < 4; ++k) {
    if (ia[ip_face_6 + 4 * int64_t{face - 1} + k] != 0) return true;
  }
  return false;
}

// Writes into the caller's flag array without owning it, so that array must outlive the object.
// The limit is in radians.
class RegionGrowth {
 public:
  RegionGrowth(int32_t* flags, double limit) : flags_(flags), limit_(limit) {}

  // Offers the faces of the element to face f of normal n, reached at node q
  // (group 0) or through split group g.
  void offer_element(int32_t element, int32_t family, int32_t f, const double n[3], int32_t q,
                     int32_t g) {
    for (int32_t k = 1; k <= listed_faces(family); ++k) {
      const int32_t h = element_face(k, element, family);
      if (h < 1 || h > n_faces || h == f || flags_[h - 1] != 0 || ia[ip_face_ext + h - 1] == 0)
        continue;
      bool touches = false;
      for (int32_t c = 1; c <= 4 && !touches; ++c) {
        const int32_t node = face_corner(h, c);
        touches = g == 0 ? node == q : (node != 0 && split_group(node) == g);
      }
      if (!touches) continue;
      double m[3];
      face_diagonal_normal(h, m);
      // Rounding can push the product just past 1, where acos returns no number and the comparison
      // would refuse a coplanar face.
      const double cosine = std::clamp(dot3(n, m), -1.0, 1.0);
      // The angle is taken against face f and not against the seed, so the region can follow a
      // curve: with a limit of 45 degrees and 30 degrees between neighbours it turns 90 degrees in
      // three steps.
      if (std::acos(cosine) < limit_) flags_[h - 1] = -1;
    }
  }

  void spread_from(int32_t f) {
    double n[3];
    face_diagonal_normal(f, n);
    for (int32_t c = 1; c <= 4; ++c) {
      const int32_t q = face_corner(f, c);
      for (int32_t p = ia[ip_node_ccon1 + q - 1]; p < ia[ip_node_ccon1 + q]; ++p) {
        offer_element(ia[ip_node_ccon2 + 2 * int64_t{p - 1}], ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1],
                      f, n, q, 0);
      }
      // The split segments are read only when groups exist. Going through the group lets the
      // region cross between nodes that are distinct but belong together.
      const int32_t g = n_split_groups != 0 ? split_group(q) : 0;
      if (g == 0) continue;
      for (int32_t r = ia[ip_split_ptr + g - 1]; r < ia[ip_split_ptr + g]; ++r) {
        const int64_t record = ip_split_list + 12 * int64_t{r - 1};
        offer_element(ia[record + 3], ia[record + 4], f, n, q, g);
      }
    }
  }

 private:
  int32_t* flags_;
  double limit_;
};

}  // namespace

void grow_surface_region(const int32_t seeds[2], int32_t output_kind, std::span<int32_t> output,
                         double feature_angle, int32_t mode) {
  const size_t front = static_cast<size_t>(std::max(n_nodes, n_faces));
  std::vector<int32_t> own_flags;
  int32_t* flags = nullptr;
  // Spare room behind the results serves as the flag array. With 1000 nodes and 800 faces the
  // flags start at 1000 and need a length of 1800, so they overlap neither kind of output.
  if (output.size() >= front + static_cast<size_t>(n_faces)) {
    flags = output.data() + front;
  } else {
    own_flags.resize(static_cast<size_t>(n_faces));
    flags = own_flags.data();
  }
  std::fill(flags, flags + n_faces, 0);

  std::vector<int32_t> layer;
  if (mode == 1) {
    // A face number out of range gives an empty region without a message, unlike seed nodes that
    // share no face.
    if (seeds[0] >= 1 && seeds[0] <= n_faces) {
      flags[seeds[0] - 1] = 1;
      layer.push_back(seeds[0]);
    }
  } else {
    const int32_t n1 = node_u2i(seeds[0], 0);
    const int32_t n2 = seeds[1] != 0 ? node_u2i(seeds[1], 0) : 0;
    // An unresolved first node skips the scan and so ends in the error below.
    for (int32_t f = 1; f <= n_faces && n1 != 0; ++f) {
      if (face_holds_nodes(f, n1, n2) && has_neighbour(f)) {
        flags[f - 1] = 1;
        layer.push_back(f);
      }
    }
    if (layer.empty()) {
      input_error(geometry_error_code(geometry_seed_node), 0, 2, 0, message_seeds_share_no_face, 1);
      return;
    }
  }

  // An angle of 0 selects the default of 45 degrees (pi / 4); other values are converted from
  // degrees.
  const double limit = feature_angle == 0.0 ? 0.7853981633974483
                                            : feature_angle * 3.141592653589793 / 180.0;
  RegionGrowth growth(flags, limit);
  while (!layer.empty()) {
    for (const int32_t f : layer) growth.spread_from(f);
    layer.clear();
    // Promotes the marked faces to the next layer. A face with a nonzero flag is never offered
    // again, so it enters one layer at most and the loop must end.
    for (int32_t f = 1; f <= n_faces; ++f) {
      if (flags[f - 1] != -1) continue;
      flags[f - 1] = 1;
      layer.push_back(f);
    }
  }

  if (output_kind == region_output_faces) {
    for (int32_t f = 1; f <= n_faces; ++f) output[static_cast<size_t>(f - 1)] = flags[f - 1];
  } else if (output_kind == region_output_nodes) {
    // Sets ones and writes no zeros, so the caller must clear the node output first; the face
    // output above is overwritten in full.
    for (int32_t f = 1; f <= n_faces; ++f) {
      if (flags[f - 1] != 1) continue;
      for (int32_t k = 1; k <= 4; ++k) {
        if (face_field(f, k) != 0) output[static_cast<size_t>(face_field(f, k) - 1)] = 1;
      }
      for (int32_t p = ia[ip_face_4 + f - 1]; p < ia[ip_face_4 + f]; ++p)
        output[static_cast<size_t>(ia[ip_face_5 + p - 1] - 1)] = 1;
    }
  }
}
