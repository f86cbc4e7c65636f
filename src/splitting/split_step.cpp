/*
 * Decides in each step where the mesh cracks and regroups the node copies to match.
 * split_damage_and_cracks is the entry: it accumulates damage, lets split_cracked_nodes choose
 * candidate records, repairs the result and ties the copies under the old numbering.
 * handle_candidate does the actual split, from crack normal to opened faces. A copy is merely a
 * number in field 2 of the records, and attempts are written straight into that field, so helpers
 * see the current attempt and a refusal must write the old number back. Field 3 holds the level
 * that damage must exceed before a record is tried again.
 */
#include "splitting/split_step.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/element_topology.h"
#include "database/integration_point_state.h"
#include "database/split_copies.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "materials/material_state.h"
#include "model/mesh/size_factor_limits.h"
#include "splitting/split_damage.h"
#include "splitting/split_planes.h"
#include "splitting/split_records.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/split_counts.h"
#include "state/step_state.h"

using namespace split_records;

namespace {

// Scratch of the decisions, grown to the largest group or model seen and
// kept between calls: a group may hold any number of records.
struct Scratch {
  // list and reached run in parallel: reached[i] tells whether record list[i] is connected. saved
  // and kept hold copy numbers by position in the group.
  std::vector<int64_t> list;
  std::vector<uint8_t> reached;
  std::vector<int32_t> saved, kept, faces;
  std::vector<int32_t> visited;  // one per node: the node whose plane fit visited it
  std::vector<int32_t> before;   // copy numbers before a step's decisions
};
// One instance serves all functions here, so a vector must not be in use by a caller when a
// function it calls refills it.
Scratch& scratch() {
  static Scratch s;
  return s;
}

bool failed(int64_t r) { return element_fail_get(field(r, 4), field(r, 5)) == 1; }

int32_t largest_copy(int32_t g) {
  // Starting from 1 keeps a group whose records have all been dropped (copy number 0) at one copy.
  int32_t copies = 1;
  for (int64_t r = first(g); r <= last(g); ++r) copies = std::max(copies, field(r, 2));
  return copies;
}

// Unit vector from the node to the current position of the record's point.
void point_direction(int64_t r, int32_t node, double d[3]) {
  // d first receives the point's position and is then made relative to the node.
  int32_t element = field(r, 4), family = field(r, 5), point = field(r, 6);
  IP_COORD(&element, &family, &point, d);
  for (int k = 0; k < 3; ++k) d[k] -= coord(node)[k];
  double length = 0.0;
  normalize3(d, length);
}

// The level a record must stay below the integer part of its D to be a
// candidate: once a group has split, the failure types hold it higher.
int32_t raised_level(int32_t level, int32_t ft, int32_t copies) {
  // Type 3 with two copies and level 1 gives 4, so the floor of D must reach 5 before the next
  // split. A level of 1000 stops ordinary damage, but not the 12345 that
  // mark_nearly_detached_elements sets.
  if (ft == 4) return copies > 2 ? std::max(level, 1000) : level;
  if (copies <= 1) return level;
  if (ft == 3) return std::max(level, 4);
  if (ft == 5) return std::max(level, 1000);
  return std::max(level, 2);
}

// Index (0 to 2) of the largest value of an eigenvalue triple, the later of
// equal maxima.
int32_t later_largest(const double lambda[3]) {
  int32_t k = 0;
  // With >= the later index wins a tie: the values 3, 1, 3 give index 2.
  for (int32_t i = 1; i < 3; ++i)
    if (lambda[i] >= lambda[k]) k = i;
  return k;
}

// A negative which selects the largest eigenvalue. v holds the eigenvectors one after another,
// three components each, so vector which starts at 3 * which.
void eigenvector(const double s[6], int32_t which, double out[3], double lambda[3]) {
  double v[9];
  EIGVAL_3X3_SYMM(s, lambda);
  EIGVEC_3X3_SYMM(s, lambda, v);
  if (which < 0) which = later_largest(lambda);
  for (int d = 0; d < 3; ++d) out[d] = v[3 * which + d];
}

// Strain-based normal: the largest stretch direction among the copy's
// records (right Cauchy-Green tensor of each point).
void strain_normal(int32_t g, int32_t c, double n[3]) {
  double largest = -1e20;
  for (int64_t r = first(g); r <= last(g); ++r) {
    if (field(r, 2) != c) continue;
    double F[9], C[6], lambda[3], v[3];
    // Field 6 is 0 when the record's node is no corner of its element, so point 1 is read instead.
    element_ip_deformation_gradient(field(r, 4), field(r, 5), std::max(1, field(r, 6)), F);
    // Multiplies the stored triples i and j of F. The six entries are packed as 11, 22, 33, 12,
    // 23, 13, the order that damage_plane_normal also uses.
    const auto entry = [&](int i, int j) { return F[3 * i] * F[3 * j] + F[3 * i + 1] * F[3 * j + 1] + F[3 * i + 2] * F[3 * j + 2]; };
    C[0] = entry(0, 0);
    C[1] = entry(1, 1);
    C[2] = entry(2, 2);
    C[3] = entry(0, 1);
    C[4] = entry(1, 2);
    C[5] = entry(0, 2);
    eigenvector(C, 0, v, lambda);
    if (lambda[0] > largest) {
      largest = lambda[0];
      std::copy(v, v + 3, n);
    }
  }
  double length = 0.0;
  normalize3(n, length);
}

// Stress-based normal: the sum of the damaged records' largest principal
// stress vectors, each turned to the sum's side.
void stress_normal(int32_t g, int32_t c, int32_t level, double n[3]) {
  double sum[3] = {0.0, 0.0, 0.0};
  for (int64_t r = first(g); r <= last(g); ++r) {
    // The level is the candidate's raised one, which its own damage exceeds, so the candidate
    // itself contributes to the sum.
    if (field(r, 2) != c || !(std::floor(damage(r)) > level)) continue;
    double s[6], lambda[3], v[3];
    element_ip_stress_rotated(field(r, 4), field(r, 5), std::max(1, field(r, 6)), s);
    eigenvector(s, -1, v, lambda);
    const double size = lambda[later_largest(lambda)];
    double w[3] = {size * v[0], size * v[1], size * v[2]};
    // The sign of an eigenvector is arbitrary; without the turn, two records pulling along the
    // same line could cancel out. The first vector meets a zero sum and is kept as it is.
    if (dot3(w, sum) < 0.0)
      for (double& x : w) x = -x;
    for (int d = 0; d < 3; ++d) sum[d] += w[d];
  }
  double length = 0.0;
  normalize3(sum, length);
  std::copy(sum, sum + 3, n);
}

// Mixed normal: a damage-weighted plane fit near pure shear, the largest
// principal direction of the copy's mean stress otherwise.
void mixed_normal(int32_t g, int32_t c, int32_t node, double n[3]) {
  double mean[6] = {}, count = 0.0;
  for (int64_t r = first(g); r <= last(g); ++r) {
    if (field(r, 2) != c) continue;
    double s[6];
    element_ip_stress_rotated(field(r, 4), field(r, 5), std::max(1, field(r, 6)), s);
    for (int k = 0; k < 6; ++k) mean[k] += s[k];
    count += 1.0;
  }
  for (double& v : mean) v /= std::max(1.0, count);
  double lambda[3], principal[3];
  eigenvector(mean, -1, n, lambda);
  std::copy(lambda, lambda + 3, principal);
  // A small value of the parameter marks the near-shear case, where the normal from the mean
  // stress is replaced by the fit through the damaged neighbours.
  if (std::fabs(lode_angle_parameter(principal)) < 0.5) {
    std::vector<int32_t>& visited = scratch().visited;
    // New entries are 0, which equals no node number, so they count as not yet visited.
    if (visited.size() < static_cast<size_t>(n_nodes)) visited.resize(static_cast<size_t>(n_nodes), 0);
    damage_plane_normal(g, c, node, visited.data(), n);
  }
}

// c_new was an unused number before the attempt, so every record that carries it came from c.
// Levels already raised are not lowered, so the next attempt needs a higher D.
void reject(int32_t g, int32_t c, int32_t c_new) {
  for (int64_t r = first(g); r <= last(g); ++r)
    if (field(r, 2) == c_new) field(r, 2) = c;
}

void mark_group_external(int32_t g) {
  for (int64_t r = first(g); r <= last(g); ++r) mark_external(field(r, 1));
}

bool has_face(int64_t r, int32_t face) {
  // Unused face slots are 0, and a face without a partner also reports 0; the first test keeps the
  // two from matching.
  return face != 0 && (field(r, 7) == face || field(r, 8) == face || field(r, 9) == face);
}

// Whether a record still in c and one now in c_new of different materials
// touch through a pair of faces.
bool crosses_material_interface(int32_t g, int32_t c, int32_t c_new) {
  for (int64_t a = first(g); a <= last(g); ++a) {
    if (field(a, 2) != c) continue;
    const int32_t ma = element_material(field(a, 4), field(a, 5));
    for (int64_t b = first(g); b <= last(g); ++b) {
      if (field(b, 2) != c_new || element_material(field(b, 4), field(b, 5)) == ma) continue;
      for (int32_t k = 7; k <= 9; ++k)
        if (field(a, k) != 0 && has_face(b, face_pair(field(a, k)))) return true;
    }
  }
  return false;
}

// How well the faces that the side c_new would expose follow the crack.
double side_score(int32_t g, int32_t c_new, int32_t ft, bool front_law, const double n[3], const double q[3]) {
  // Two sets are summed separately: closed faces that this side would newly expose, and faces that
  // are already open.
  double closed[3] = {}, open[3] = {}, closed_c[3] = {}, open_c[3] = {};
  int32_t n_closed = 0, n_open = 0;
  for (int64_t r = first(g); r <= last(g); ++r) {
    if (field(r, 2) != c_new) continue;
    for (int32_t k = 7; k <= 9; ++k) {
      const int32_t face = field(r, k);
      if (face == 0 || face_pair(face) == 0) continue;
      const bool is_open = face_open(face) != 0;
      if (!is_open) {
        // A closed face whose partner sits on the same side stays glued, so it is no part of the
        // crack and is left out.
        bool inside = false;
        for (int64_t s = first(g); s <= last(g) && !inside; ++s)
          inside = field(s, 2) == c_new && has_face(s, face_pair(face));
        if (inside) continue;
      }
      double m[3];
      face_diagonal_normal(face, m);
      const double* centre = ra + ip_face_center + 3 * int64_t{face - 1};
      double* sum = is_open ? open : closed;
      double* at = is_open ? open_c : closed_c;
      for (int d = 0; d < 3; ++d) {
        sum[d] += m[d];
        at[d] += centre[d];
      }
      ++(is_open ? n_open : n_closed);
    }
  }
  double u[3], length = 0.0;
  if (ft == 5 && front_law) {
    // Points from the mean centre of the open faces to that of the newly exposed ones, the
    // direction in which the crack would advance. The score is its cosine with the averaged front
    // direction q and keeps its sign, so running backwards scores below 0. The max avoids a
    // division by zero.
    for (int d = 0; d < 3; ++d) u[d] = closed_c[d] / std::max(1, n_closed) - open_c[d] / std::max(1, n_open);
    normalize3(u, length);
    return dot3(q, u);
  }
  normalize3(closed, length);
  normalize3(open, length);
  for (int d = 0; d < 3; ++d) u[d] = closed[d] + open[d];
  normalize3(u, length);
  // A normal may point either way, so the sign is dropped and the score lies between 0 and 1.
  return std::fabs(dot3(n, u));
}

// Makes one side face-connected; false when the split must be rejected.
bool connect_side(int32_t g, int64_t candidate, int64_t second, int32_t side, int32_t other, bool last_pass_new,
                  int32_t ft, const double n[3], const double q[3]) {
  // Collects the side's unfailed records and checks that they hang together through closed paired
  // faces. If not, two repairs are tried and the one with the better side_score is kept.
  Scratch& s = scratch();
  s.list.clear();
  for (int64_t r = first(g); r <= last(g); ++r)
    if (field(r, 2) == side && !failed(r)) s.list.push_back(r);
  const int32_t count = static_cast<int32_t>(s.list.size());
  if (count < 2) return true;
  s.reached.assign(s.list.size(), 0);
  connect_records_by_faces(s.list.data(), count, candidate, second, s.reached.data());
  if (std::all_of(s.reached.begin(), s.reached.end(), [](uint8_t v) { return v != 0; })) return true;
  const bool front_law = field(candidate, 10) == 1;
  // On the last check of the new side no later pass could repair the damage done to the other
  // side, so at a crack front the split is refused instead.
  if (front_law && last_pass_new) return false;
  const int64_t r0 = first(g);
  s.saved.clear();
  for (int64_t r = r0; r <= last(g); ++r) s.saved.push_back(field(r, 2));
  // Below any score that side_score can return, so the first trial is accepted. A tie keeps the
  // first.
  double best = -10.0;
  for (int trial = 0; trial < 2; ++trial) {
    // Both trials start from the same saved numbers. Trial 0 gives the unreached records to the
    // other side, trial 1 the reached ones.
    for (int64_t r = r0; r <= last(g); ++r) field(r, 2) = s.saved[static_cast<size_t>(r - r0)];
    for (int32_t i = 0; i < count; ++i)
      if ((s.reached[static_cast<size_t>(i)] != 0) == (trial == 1)) field(s.list[static_cast<size_t>(i)], 2) = other;
    // A new copy gets a number above all existing ones, so the larger of the two is the new side
    // whichever side is being repaired.
    const int32_t c_new = std::max(side, other);
    const double score = side_score(g, c_new, ft, front_law, n, q);
    if (score > best) {
      best = score;
      s.kept.clear();
      for (int64_t r = r0; r <= last(g); ++r) s.kept.push_back(field(r, 2));
    }
  }
  for (int64_t r = r0; r <= last(g); ++r) field(r, 2) = s.kept[static_cast<size_t>(r - r0)];
  return true;
}

void open_face(int32_t face) {
  // A face whose first corner node is flagged free is left unopened.
  if (is_free(face_corner(face, 1))) return;
  // Contact is asked to update just when a face newly opens, not when it was open already.
  if (face_open(face) != 1) contact_update_request = 1;
  face_open(face) = 1;
}

// Opens the faces between c_new and the rest, releases higher-order nodes
// and spreads the crack-front directions over the opened faces' corners.
void open_split_faces(int32_t g, int32_t c_new) {
  // Collects all faces of the new copy's records. A face whose partner is missing from the
  // collection has that partner on the other side, so the crack runs between the two.
  std::vector<int32_t>& faces = scratch().faces;
  faces.clear();
  for (int64_t r = first(g); r <= last(g); ++r) {
    if (field(r, 2) != c_new) continue;
    for (int32_t k = 7; k <= 9; ++k)
      if (field(r, k) != 0) faces.push_back(field(r, k));
  }
  const int32_t count = static_cast<int32_t>(faces.size());
  for (int32_t i = 0; i < count; ++i) {
    const int32_t face = faces[static_cast<size_t>(i)], pair = face_pair(face);
    if (pair == 0 || std::find(faces.begin(), faces.end(), pair) != faces.end()) continue;
    if (!is_free(face_corner(face, 1))) {
      open_face(face);
      split_face_extra_nodes(first(g), last(g), face, faces.data(), count);
      // The sum over all corners is completed before any entry changes, otherwise later corners
      // would receive already enlarged values. The fourth value is the number of contributions and
      // grows alike: counts of 1 and 0 on two corners become 1.5 and 0.5. Copies of a node share
      // the entry of their representative.
      float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int32_t k = 1; k <= 4; ++k) {
        const int32_t corner = face_corner(face, k);
        if (corner == 0) continue;
        const float* entry = crack_direction(representative(corner));
        for (int d = 0; d < 4; ++d) sum[d] += entry[d];
      }
      for (int32_t k = 1; k <= 4; ++k) {
        const int32_t corner = face_corner(face, k);
        if (corner == 0) continue;
        float* entry = crack_direction(representative(corner));
        for (int d = 0; d < 4; ++d) entry[d] += 0.5f * sum[d];
      }
    }
    // Both faces of the pair are opened, so a test from either side finds the crack.
    open_face(pair);
  }
}

// One candidate record: crack plane, partition, repair, planes, faces.
void handle_candidate(int32_t g, int64_t candidate, int32_t ft, int32_t level) {
  const int32_t c = field(candidate, 2), node = field(candidate, 1);
  const int32_t c_new = group_field(g, 1) + 1;
  const bool front_law = field(candidate, 10) == 1;
  double n[3] = {0.0, 0.0, 0.0}, q[3] = {0.0, 0.0, 0.0};
  bool detach = false;
  if (ft == 2) {
    strain_normal(g, c, n);
  } else if (ft == 4) {
    mixed_normal(g, c, node, n);
    // With more than 2 in D the candidate is cut off alone instead of dividing the copy along a
    // plane.
    detach = damage(candidate) > 2.0;
  } else {
    stress_normal(g, c, level, n);
  }
  if (ft == 5) {
    const float* entry = crack_direction(representative(node));
    // The entry holds a sum and its count, so dividing gives the mean direction; a node without
    // contributions divides by 1 and keeps its stored sum.
    const double count = std::max(1.0, static_cast<double>(entry[3]));
    double length = 0.0;
    for (int d = 0; d < 3; ++d) q[d] = entry[d] / count;
    normalize3(q, length);
  }
  // Looks for a record with both an open paired face and a closed paired four-corner face whose
  // corners have all been reached by the crack. The last such record becomes the counterpart of
  // the candidate.
  int64_t second = 0;
  if (split_mode_mixed != 0) {
    for (int64_t r = first(g); r <= last(g); ++r) {
      if (field(r, 2) != c) continue;
      bool closed_front = false, open_pair = false;
      for (int32_t k = 7; k <= 9; ++k) {
        const int32_t face = field(r, k);
        if (face == 0 || face_pair(face) == 0) continue;
        if (face_open(face) != 0) {
          open_pair = true;
          continue;
        }
        // Triangles have 0 as corner 4 and do not qualify.
        if (face_corner(face, 4) == 0) continue;
        bool all = true;
        for (int32_t j = 1; j <= 4 && all; ++j) {
          const int32_t corner = face_corner(face, j), rc = record_of(corner), gc = group_of(corner);
          // A corner counts as reached when its record is flagged as lying at a front or when its
          // group already has more than one copy.
          all = (rc != 0 && field(rc, 10) == 1) || (gc != 0 && group_field(gc, 1) > 1);
        }
        closed_front = closed_front || all;
      }
      if (closed_front && open_pair) {
        ++field(r, 3);
        second = r;
      }
    }
  }
  if (second != 0) {
    // The candidate starts the new copy alone and no plane is used. connect_side then begins at
    // the found record on the old side and moves what does not hang together.
    field(candidate, 2) = c_new;
    mark_group_external(g);
    detach = false;
  } else if (detach) {
    // Cleared so that the same damage does not trigger this record again; the records left behind
    // have their level raised instead.
    damage(candidate) = 0.0;
    field(candidate, 2) = c_new;
    for (int64_t r = first(g); r <= last(g); ++r) {
      if (r == candidate || field(r, 2) != c) continue;
      ++field(r, 3);
      mark_external(field(r, 1));
    }
  } else {
    // The largest cosine between the crack normal and any paired face of the copy. Below 0.15,
    // over about 81 degrees for every face, no face lies along the crack, and the attempt ends
    // before any record changes. A copy without paired faces ends here too.
    double alignment = 0.0;
    for (int64_t r = first(g); r <= last(g); ++r) {
      if (field(r, 2) != c) continue;
      for (int32_t k = 7; k <= 9; ++k) {
        const int32_t face = field(r, k);
        if (face == 0 || face_pair(face) == 0) continue;
        double m[3];
        face_diagonal_normal(face, m);
        alignment = std::max(alignment, std::fabs(dot3(n, m)));
      }
    }
    if (alignment < 0.15) return;
    // Outside the range -1 to 1 of the cosine of two unit vectors, so the first record considered
    // replaces both.
    double smallest = 2.0, largest = -2.0;
    int64_t r_small = 0, r_large = 0;
    bool moved = false;
    for (int64_t r = first(g); r <= last(g); ++r) {
      if (field(r, 2) != c || failed(r)) continue;
      double d[3];
      point_direction(r, node, d);
      const double s = dot3(d, n);
      // At a front of type 5, records lying behind the crack direction are not divided and stay in
      // c, though their level still rises.
      if (!(ft == 5 && front_law && dot3(d, q) < -0.1)) {
        if (s < smallest) smallest = s, r_small = r;
        if (s > largest) largest = s, r_large = r;
        if (s < 0.0) {
          field(r, 2) = c_new;
          moved = true;
        }
      }
      ++field(r, 3);
      mark_external(field(r, 1));
    }
    if (r_small == 0) {
      reject(g, c, c_new);
      return;
    }
    // With all points on the positive side, say 0.1, 0.4 and 0.9, the one nearest the plane, 0.1,
    // forms the new copy alone.
    if (!moved) field(r_small, 2) = c_new;
    bool left = false;
    for (int64_t r = first(g); r <= last(g) && !left; ++r) left = field(r, 2) == c && !failed(r);
    // The opposite case: when the old copy has no unfailed record left, the one with the largest
    // value returns, so that both sides are occupied.
    if (!left) field(r_large, 2) = c;
    second = r_large;
  }
  // A negative failure type forbids a crack along the boundary between two materials.
  if (group_field(g, 2) < 0 && crosses_material_interface(g, c, c_new)) {
    reject(g, c, c_new);
    return;
  }
  // The number counts as used from here on, even if a check below refuses the split;
  // split_cracked_nodes recounts the copies at its end.
  group_field(g, 1) = c_new;
  split_happened = 1;
  surface_rebuild_state = 1;
  const int64_t second_start = detach ? 0 : second;
  // Repairing one side hands records to the other and may break that one, so both sides are
  // checked twice.
  for (int pass = 1; pass <= 2; ++pass) {
    if (!connect_side(g, candidate, second_start, c, c_new, false, ft, n, q) ||
        !connect_side(g, candidate, second_start, c_new, c, pass == 2, ft, n, q)) {
      reject(g, c, c_new);
      return;
    }
  }
  // When the function returns false it has already given the records back to c, so no reject is
  // needed.
  if (is_hexahedron(field(candidate, 5)) && !detach && !snap_split_to_hex_planes(g, c, c_new)) return;
  open_split_faces(g, c_new);
}

// After a split: copies that fell apart become copies of their own, then
// every group's copies are numbered 1, 2, ... and the interface flags mark
// the groups at the crack fronts.
void repair_and_renumber() {
  // A face opened by one group is open at all its corners, so copies of neighbouring groups may
  // have fallen apart without being candidates. Connectivity is therefore checked again in every
  // group before numbers are closed up.
  Scratch& s = scratch();
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    const int32_t copies = group_field(g, 1);
    for (int32_t k = 1; k <= copies; ++k) {
      s.list.clear();
      for (int64_t r = first(g); r <= last(g); ++r)
        if (field(r, 2) == k) s.list.push_back(r);
      if (s.list.size() < 2) continue;
      s.reached.assign(s.list.size(), 0);
      connect_records_by_faces(s.list.data(), static_cast<int32_t>(s.list.size()), 0, 0, s.reached.data());
      if (std::all_of(s.reached.begin(), s.reached.end(), [](uint8_t v) { return v != 0; })) continue;
      const int32_t w = group_field(g, 1) + 1;
      group_field(g, 1) = w;
      for (size_t i = 0; i < s.list.size(); ++i) {
        ++field(s.list[i], 3);
        // The piece holding the copy's first record keeps the old number; the records not reached
        // take the new one.
        if (s.reached[i] == 0) field(s.list[i], 2) = w;
      }
      mark_group_external(g);
      surface_rebuild_state = 1;
    }
  }
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    std::vector<int32_t>& used = s.saved;
    used.clear();
    for (int64_t r = first(g); r <= last(g); ++r)
      if (field(r, 2) != 0) used.push_back(field(r, 2));
    // Each number becomes its position among the sorted distinct ones: 1, 3, 4 turn into 1, 2, 3.
    // Records with 0 have left their copy and keep the 0.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (int64_t r = first(g); r <= last(g); ++r)
      if (field(r, 2) != 0)
        field(r, 2) = static_cast<int32_t>(std::lower_bound(used.begin(), used.end(), field(r, 2)) - used.begin()) + 1;
    group_field(g, 1) = static_cast<int32_t>(used.size());
  }
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    bool front = false;
    for (int64_t r = first(g); r <= last(g); ++r) {
      field(r, 10) = 0;
      for (int32_t k = 7; k <= 9; ++k) {
        const int32_t face = field(r, k);
        front = front || (face != 0 && face_pair(face) != 0 && face_open(face) != 0);
      }
    }
    // An open face at a node that still has a single copy means the crack has arrived there but
    // not passed through: a front.
    if (front && group_field(g, 1) == 1)
      for (int64_t r = first(g); r <= last(g); ++r) field(r, 10) = 1;
  }
  // Elements cut loose take the stable step of loose elements.
  limit_split_element_size_factors();
}

}  // namespace

void connect_records_by_faces(const int64_t* list, int32_t count, int64_t start_a, int64_t start_b,
                              uint8_t* reached) {
  std::fill(reached, reached + count, uint8_t{0});
  if (count <= 0) return;
  int32_t start = -1;
  // start_a has priority over start_b, and 0 means no wish. When neither is in the list, the first
  // record starts.
  for (int64_t want : {start_a, start_b})
    for (int32_t i = 0; i < count && start < 0 && want != 0; ++i)
      if (list[i] == want) start = i;
  if (start < 0) start = 0;
  reached[start] = 1;
  // Sweeps until nothing new is reached: every reached record passes on
  // across its closed paired faces.
  bool grew = true;
  // Every repeated sweep has reached at least one more record, so the loop ends after at most
  // count sweeps.
  while (grew) {
    grew = false;
    for (int32_t i = 0; i < count; ++i) {
      if (reached[i] == 0) continue;
      for (int32_t k = 7; k <= 9; ++k) {
        const int32_t face = field(list[i], k);
        if (face == 0 || face_open(face) == 1 || face_pair(face) == 0) continue;
        for (int32_t j = 0; j < count; ++j) {
          if (reached[j] != 0 || !has_face(list[j], face_pair(face))) continue;
          reached[j] = 1;
          grew = true;
        }
      }
    }
  }
}

void damage_plane_normal(int32_t g, int32_t c, int32_t node, int32_t* visited, double n[3]) {
  double T[6] = {};
  for (int64_t r = first(g); r <= last(g); ++r) {
    if (field(r, 2) != c) continue;
    const int32_t element = field(r, 4), family = field(r, 5);
    for (int32_t k = 1; k <= family_corner_count(family); ++k) {
      // Copies of a node map to one representative, so a neighbour shared by several elements
      // enters the fit once.
      const int32_t p = representative(element_node(element, family, k));
      if (p == 0 || visited[p - 1] == node) continue;
      // Stamping with the node's number instead of a flag lets the array serve many nodes in turn
      // without being cleared.
      visited[p - 1] = node;
      const double dmg = ra[ip_split_ndmg + p - 1];
      // Squaring favours strongly damaged neighbours: damage 2 weighs four times as much as damage
      // 1.
      const double w = dmg * dmg;
      double u[3], length = 0.0;
      for (int d = 0; d < 3; ++d) u[d] = coord(p)[d] - coord(node)[d];
      normalize3(u, length);
      const double uu = dot3(u, u);
      // Builds the inertia tensor of the weighted directions. For directions lying in a plane the
      // moment is largest about the plane's normal, and eigenvector 0 is taken as that normal.
      // With uu instead of 1, a zero direction adds nothing.
      T[0] += w * (uu - u[0] * u[0]);
      T[1] += w * (uu - u[1] * u[1]);
      T[2] += w * (uu - u[2] * u[2]);
      T[3] -= w * u[0] * u[1];
      T[4] -= w * u[1] * u[2];
      T[5] -= w * u[0] * u[2];
    }
  }
  double lambda[3];
  eigenvector(T, 0, n, lambda);
}

void mark_nearly_detached_elements() {
  for (int32_t family = family_tetl; family <= family_hexc; ++family) {
    const bool hexahedron = is_hexahedron(family);
    for (int32_t e = 1; e <= family_element_count(family); ++e) {
      bool open[6] = {};
      int32_t open_count = 0;
      for (int32_t k = 1; k <= family_face_count(family); ++k) {
        const int32_t face = element_face(k, e, family);
        open[k - 1] = face != 0 && face_pair(face) != 0 && face_open(face) != 0;
        open_count += open[k - 1] ? 1 : 0;
      }
      if (hexahedron) {
        // A hexahedron qualifies with exactly four open faces that form two complete pairs, so
        // that just the third pair still holds it.
        const int32_t pairs = (open[0] && open[1]) + (open[2] && open[3]) + (open[4] && open[5]);
        if (!(pairs == 2 && open_count == 4)) continue;
      } else if (open_count != 3) {
        continue;
      }
      for (int32_t k = 1; k <= family_corner_count(family); ++k) {
        const int32_t node = element_node(e, family, k), g = group_of(node);
        if (g == 0 || (hexahedron && group_field(g, 2) != 4)) continue;
        const int64_t own = record_of(node);
        int32_t sharing = 0;
        for (int64_t r = first(g); r <= last(g); ++r) sharing += field(r, 2) == field(own, 2) ? 1 : 0;
        // sharing counts the record itself, so more than 1 means another record is still attached.
        // The value lies above the raised level of 1000, and in a type 4 group it also exceeds 2,
        // which makes handle_candidate cut the record off alone.
        if (sharing > 1) damage(own) = 12345.0;
      }
    }
  }
}

void split_cracked_nodes() {
  split_happened = 0;
  const int32_t groups = n_split_groups;
  // Records may have lost their copy since the last count, so the counts are taken afresh.
  for (int32_t g = 1; g <= groups; ++g) group_field(g, 1) = largest_copy(g);
  if (split_mode_mixed != 0) {
    std::vector<int32_t>& visited = scratch().visited;
    visited.assign(static_cast<size_t>(n_nodes), 0);
    for (int32_t g = 1; g <= groups; ++g) {
      for (int32_t k = 1; k <= group_field(g, 1); ++k) {
        // Each node receives the mean damage of its own copy, which damage_plane_normal later uses
        // as weight.
        double sum = 0.0;
        int32_t count = 0;
        for (int64_t r = first(g); r <= last(g); ++r)
          if (field(r, 2) == k) sum += damage(r), ++count;
        for (int64_t r = first(g); r <= last(g); ++r)
          if (field(r, 2) == k) ra[ip_split_ndmg + field(r, 1) - 1] = sum / count;
      }
    }
  }
  // Damage present at the start must not split anything by itself: with a largest D of 2.7 the
  // level becomes 2, and a record needs D of 3 or more.
  if (sim_time == 0.0) {
    for (int32_t g = 1; g <= groups; ++g) {
      if (last(g) - first(g) + 1 == group_field(g, 1) || std::abs(group_field(g, 2)) < 2) continue;
      double largest = 0.0;
      for (int64_t r = first(g); r <= last(g); ++r) largest = std::max(largest, damage(r));
      for (int64_t r = first(g); r <= last(g); ++r) field(r, 3) = static_cast<int32_t>(std::floor(largest));
    }
  }
  // Runs after the averages above, so the large marker value does not enter this step's plane
  // fits.
  if (split_mode_mixed != 0) mark_nearly_detached_elements();
  for (int32_t g = 1; g <= groups; ++g) {
    // A group with as many copies as records is fully separated and has nothing left to split.
    if (group_field(g, 8) != 1 || last(g) - first(g) + 1 == group_field(g, 1)) continue;
    const int32_t ft = std::abs(group_field(g, 2));
    if (ft < 2) continue;
    for (int64_t r = first(g); r <= last(g); ++r) {
      // Read afresh for each record, because an earlier candidate of the same group may have moved
      // this one to another copy.
      const int32_t c = field(r, 2);
      if (c == 0 || failed(r)) continue;
      const int32_t level = raised_level(field(r, 3), ft, group_field(g, 1));
      // At level 0, a D of 0.99 has floor 0 and waits, while 1.0 goes ahead.
      if (!(level < std::floor(damage(r)))) continue;
      bool partner = false, beaten = false;
      for (int64_t s = first(g); s <= last(g); ++s) {
        if (s == r || field(s, 2) != c) continue;
        partner = true;
        // Just later records can take precedence, since earlier ones have had their turn; with
        // equal damage the first goes.
        if (s > r && damage(s) > damage(r)) beaten = true;
      }
      if (!partner || beaten) continue;
      handle_candidate(g, r, ft, level);
    }
  }
  for (int32_t g = 1; g <= groups; ++g) group_field(g, 1) = largest_copy(g);
}

void split_damage_and_cracks(const double* mass) {
  accumulate_split_damage();
  // The copies as they were glued before this step's decisions: a node
  // split now stays tied for the rest of this step, whose time step was
  // chosen for the glued mesh, and moves on its own from the next step,
  // whose time step knows the loose elements (a piece released into a step
  // beyond its own stable step gains energy from nothing).
  std::vector<int32_t>& before = scratch().before;
  const int64_t records = int64_t{ia[ip_split_ptr + n_split_groups]} - 1;
  // Three parts: one number per record to restore, one per record for comparison after the tie,
  // and one copy count per group. Ten records and three groups need 23 entries.
  before.resize(static_cast<size_t>(2 * records + n_split_groups));
  for (int64_t r = 1; r <= records; ++r) before[static_cast<size_t>(r - 1)] = field(r, 2);
  for (int32_t g = 1; g <= n_split_groups; ++g) before[static_cast<size_t>(2 * records + g - 1)] = group_field(g, 1);
  split_cracked_nodes();
  if (split_happened == 0) {
    split_copy_tie(mass);
    return;
  }
  repair_and_renumber();
  for (int64_t r = 1; r <= records; ++r) {
    // After the swap the fields hold the old numbering for the tie, while the first part of before
    // keeps the new one. The second part remembers the old numbers.
    std::swap(before[static_cast<size_t>(r - 1)], field(r, 2));
    before[static_cast<size_t>(records + r - 1)] = field(r, 2);
  }
  // The copy counts must match the numbering in use, so they are exchanged as well.
  for (int32_t g = 1; g <= n_split_groups; ++g) std::swap(before[static_cast<size_t>(2 * records + g - 1)], group_field(g, 1));
  split_copy_tie(mass);
  // Records of elements that failed in this step left their copy in the
  // tie; they leave the new numbering too.
  for (int64_t r = 1; r <= records; ++r) {
    // A number that was nonzero before the tie and is 0 after it shows that the tie dropped the
    // record; restoring the new number would bring it back.
    const bool dropped = field(r, 2) == 0 && before[static_cast<size_t>(records + r - 1)] != 0;
    field(r, 2) = dropped ? 0 : before[static_cast<size_t>(r - 1)];
  }
  for (int32_t g = 1; g <= n_split_groups; ++g) group_field(g, 1) = before[static_cast<size_t>(2 * records + g - 1)];
}
