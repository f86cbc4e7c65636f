/*
 * Divides the nodes around splitting solid elements into connected pieces and gives each piece a
 * mass, centre of gravity, velocity and spin for the result output. When a result state is due,
 * the step routine starts a detection, which floods outwards from nodes with split records,
 * through shared elements and through matching records of a split group. The flood leaves one
 * label per node, and the property pass sums nodal mass, position and velocity over those labels.
 * Element lists and properties go to shared work-array tables, which must be enlarged before a
 * fragment or element is written beyond their room.
 */
#include "splitting/fragments.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_relations.h"
#include "database/element_topology.h"
#include "database/identifier_maps.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "model/run_controls.h"
#include "output/result_output.h"
#include "report/output_file_names.h"
#include "state/family_codes.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/split_counts.h"

namespace {

// Records and fields both count from 1, with 12 words per record: field 6 of record 2 is word 12 +
// 5 = 17 after the list start. Record 0 would point before the list, so callers test for it first.
int32_t record_field(int64_t record, int32_t k) { return ia[ip_split_list + 12 * (record - 1) + k - 1]; }
// Each node has two words here, its split record and then its split group; 0 means it has none.
int32_t record_of(int32_t node) { return ia[ip_split_n2g + 2 * int64_t{node - 1}]; }
int32_t group_of(int32_t node) { return ia[ip_split_n2g + 2 * int64_t{node - 1} + 1]; }

// Whether a node has a split record that names its point (field 6 set).
bool seeds(int32_t node) {
  const int32_t r = record_of(node);
  return r != 0 && record_field(r, 6) != 0;
}

bool splits(int32_t element, int32_t family) {
  const int32_t material = element_material(element, family);
  // The switch is stored as a real, so it is rounded before the comparison: 1.9999 counts as 2. An
  // element without a material never splits.
  return material > 0 && std::lround(ra[ip_mat_parm + 100 * int64_t{material - 1} + 80]) >= 2;
}

// Room for `fragments` fragments and `members` listed elements: the six
// tables grow together (doubling) when a detection finds more than they
// hold.
void ensure_fragment_room(int64_t fragments, int64_t members) {
  const int64_t room = db_segment_room("ip_frag_num", db_kind_i);
  if (fragments > room) {
    // With room for 100 and 101 wanted, 100 more are added, giving 200; with no room at all the
    // growth is exactly what is wanted. The vector tables grow by three times as much, to stay in
    // step with the counts.
    const int64_t more = std::max(fragments, 2 * room) - room;
    db_resize_by("ip_frag_num", 1, more, "i");
    db_resize_by("ip_frag_mass", 1, more, "s");
    for (const char* name : {"ip_frag_cog", "ip_frag_velo", "ip_frag_spin"}) db_resize_by(name, 1, 3 * more, "s");
  }
  const int64_t list_room = db_segment_room("ip_frag_list", db_kind_i);
  if (members > list_room) db_resize_by("ip_frag_list", 1, std::max(members, 2 * list_room) - list_room, "i");
}

float* frag3(int64_t start, int32_t f) { return sa + start + 3 * int64_t{f - 1}; }

// The fragment properties of the labelled nodes (labels 1 .. fragments).
void fragment_properties(const std::vector<int32_t>& label, int32_t fragments) {
  const int32_t n = n_nodes;
  // Labels start at 1, so slot 0 of every sum stays unused.
  const size_t count = static_cast<size_t>(fragments) + 1;
  // The mass and its moments are summed in double and rounded once into
  // the single-precision tables (summed in single precision a notched
  // bar's fragment masses were off by 2e-4); the centre and velocity of
  // the inertia and spin sums are the double figures.
  std::vector<double> inertia(9 * count, 0.0), position_sum(3 * count, 0.0), mass_sum(count, 0.0),
      moment_sum(3 * count, 0.0), momentum_sum(3 * count, 0.0), centre(3 * count, 0.0), velocity(3 * count, 0.0),
      spin_sum(3 * count, 0.0);
  std::vector<int32_t> nodes_of(count, 0);
  for (int32_t f = 1; f <= fragments; ++f) {
    sa[ip_frag_mass + f - 1] = 0.0f;
    for (int d = 0; d < 3; ++d) frag3(ip_frag_cog, f)[d] = frag3(ip_frag_velo, f)[d] = frag3(ip_frag_spin, f)[d] = 0.0f;
  }
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t f = label[static_cast<size_t>(k)];
    // Label 0 marks a node that no fragment reached; it adds to no sum.
    if (f <= 0) continue;
    const double m = ra[ip_node_mass + k - 1];
    const double* x = ra + ip_node_coord + 3 * int64_t{k - 1};
    const double* v = ra + ip_node_velo + 3 * int64_t{k - 1};
    const size_t at = static_cast<size_t>(f);
    mass_sum[at] += m;
    for (int d = 0; d < 3; ++d) {
      momentum_sum[3 * at + d] += m * v[d];
      moment_sum[3 * at + d] += m * x[d];
      position_sum[3 * at + d] += x[d];
    }
    ++nodes_of[at];
  }
  for (int32_t f = 1; f <= fragments; ++f) {
    const size_t at = static_cast<size_t>(f);
    const double mass = mass_sum[at];
    sa[ip_frag_mass + f - 1] = static_cast<float>(mass);
    for (int d = 0; d < 3; ++d) {
      if (mass > 0.0) {
        velocity[3 * at + d] = momentum_sum[3 * at + d] / mass;
        centre[3 * at + d] = moment_sum[3 * at + d] / mass;
      } else {
        // A massless fragment has no centre of gravity: it takes the mean
        // position of its nodes and stands still.
        velocity[3 * at + d] = 0.0;
        centre[3 * at + d] = nodes_of[at] > 0 ? position_sum[3 * at + d] / nodes_of[at] : 0.0;
      }
      frag3(ip_frag_velo, f)[d] = static_cast<float>(velocity[3 * at + d]);
      frag3(ip_frag_cog, f)[d] = static_cast<float>(centre[3 * at + d]);
    }
  }
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t f = label[static_cast<size_t>(k)];
    if (f <= 0) continue;
    const double m = ra[ip_node_mass + k - 1];
    const double* x = ra + ip_node_coord + 3 * int64_t{k - 1};
    const double* c = centre.data() + 3 * static_cast<size_t>(f);
    const double r[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
    double* I = inertia.data() + 9 * static_cast<size_t>(f);
    // The tensor is taken about the fragment's centre, so the centres must be complete before this
    // pass. Only one of each pair of off-diagonal terms is summed; the other is mirrored
    // afterwards.
    I[0] += m * (r[1] * r[1] + r[2] * r[2]);
    I[4] += m * (r[2] * r[2] + r[0] * r[0]);
    I[8] += m * (r[0] * r[0] + r[1] * r[1]);
    I[3] -= m * r[0] * r[1];  // (1,2)
    I[7] -= m * r[1] * r[2];  // (2,3)
    I[2] -= m * r[2] * r[0];  // (3,1)
  }
  // Inverse tensors; a singular one (a single node, nodes on one line, no
  // mass) has no defined spin: its fragment keeps spin 0.
  std::vector<char> spinning(count, 0);
  for (int32_t f = 1; f <= fragments; ++f) {
    double* I = inertia.data() + 9 * static_cast<size_t>(f);
    I[1] = I[3];
    I[5] = I[7];
    I[6] = I[2];
    double scale = 0.0;
    for (int i = 0; i < 9; ++i) scale = std::max(scale, std::fabs(I[i]));
    const double det = I[0] * (I[4] * I[8] - I[7] * I[5]) - I[3] * (I[1] * I[8] - I[7] * I[2]) +
                       I[6] * (I[1] * I[5] - I[4] * I[2]);
    // The determinant grows with the cube of the entries, so the limit does too and the test does
    // not depend on units. Two unit masses at x = -1 and x = 1 give the diagonal 0, 2, 2 and
    // determinant 0, and are skipped. The negated comparison also turns away a NaN.
    if (scale == 0.0 || !(std::fabs(det) >= 1e-12 * scale * scale * scale)) continue;
    double inverse[9], d = 0.0;
    INV_3X3(I, inverse, &d);
    // From here on the slot holds the inverse, which the spin pass reads in place of the inertia.
    std::copy(inverse, inverse + 9, I);
    spinning[static_cast<size_t>(f)] = 1;
  }
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t f = label[static_cast<size_t>(k)];
    if (f <= 0 || !spinning[static_cast<size_t>(f)]) continue;
    const double m = ra[ip_node_mass + k - 1];
    const double* x = ra + ip_node_coord + 3 * int64_t{k - 1};
    const double* v = ra + ip_node_velo + 3 * int64_t{k - 1};
    const double* c = centre.data() + 3 * static_cast<size_t>(f);
    const double* w = velocity.data() + 3 * static_cast<size_t>(f);
    const double r[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
    const double u[3] = {v[0] - w[0], v[1] - w[1], v[2] - w[2]};
    double h[3];
    cross3(r, u, h);
    for (int d = 0; d < 3; ++d) h[d] *= m;
    const double* inverse = inertia.data() + 9 * static_cast<size_t>(f);
    double* spin = spin_sum.data() + 3 * static_cast<size_t>(f);
    // The spin is the inverse inertia times the angular momentum about the centre. That product is
    // linear, so each node's share can be added directly without first summing the momentum.
    for (int i = 0; i < 3; ++i) spin[i] += inverse[i] * h[0] + inverse[i + 3] * h[1] + inverse[i + 6] * h[2];
  }
  for (int32_t f = 1; f <= fragments; ++f)
    for (int d = 0; d < 3; ++d) frag3(ip_frag_spin, f)[d] = static_cast<float>(spin_sum[3 * static_cast<size_t>(f) + d]);
}

}  // namespace

// Grows one fragment at a time, layer by layer. A label of 0 means unreached, F means the node
// belongs to fragment F, and -F means it was reached in the present layer and still has to spread
// the fragment. A node or element stays with the fragment that reaches it first.
void detect_fragments() {
  const int32_t n = n_nodes;
  std::vector<int32_t> label(static_cast<size_t>(n) + 1, 0), front, next_front;
  std::vector<char> marked(static_cast<size_t>(std::max(max_element_uid, 0)) + 1, 0);
  const int64_t room = db_segment_room("ip_frag_num", db_kind_i);
  // The element counts are built up by increments, so those of the previous detection must go
  // first.
  for (int64_t f = 0; f < room; ++f) ia[ip_frag_num + f] = 0;
  int32_t fragments = 0;
  int64_t listed = 0;
  // Fragment 1 grows from the first located record among the first
  // n_split_groups records.
  const int64_t records = int64_t{ia[ip_split_ptr + n_split_groups]} - 1;
  for (int64_t r = 1; r <= std::min<int64_t>(n_split_groups, records) && fragments == 0; ++r) {
    const int32_t node = record_field(r, 1);
    if (record_field(r, 6) != 0 && node > 0 && record_of(node) != 0) {
      fragments = 1;
      label[static_cast<size_t>(node)] = 1;
      front.assign(1, node);
    }
  }
  // This only moves forward: labels are never taken back, so a node once passed over cannot become
  // a seed later.
  int32_t next_seed = 1;
  for (;;) {
    if (fragments == 0 || front.empty()) {
      // Next seed: the lowest unreached node with a located split record.
      while (next_seed <= n && !(label[static_cast<size_t>(next_seed)] == 0 && seeds(next_seed))) ++next_seed;
      if (next_seed > n) break;
      ++fragments;
      label[static_cast<size_t>(next_seed)] = fragments;
      front.assign(1, next_seed);
    }
    const int32_t F = fragments;
    // Done even before any element is found, since a seed without splitting elements is still a
    // fragment and needs its property slots.
    ensure_fragment_room(F, 0);
    bool grew = false;
    for (const int32_t node : front) {
      for (int32_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p) {
        const int32_t element = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
        const int32_t family = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
        if (!is_solid_family(family) || !splits(element, family)) continue;
        const int32_t uid = solid_element_i2u(element, family);
        // Neighbouring nodes meet the same element repeatedly; the mark, kept by user ID, lets it
        // count once.
        if (uid <= 0 || static_cast<size_t>(uid) >= marked.size() || marked[static_cast<size_t>(uid)]) continue;
        marked[static_cast<size_t>(uid)] = 1;
        ensure_fragment_room(F, listed + 1);
        ia[ip_frag_num + F - 1] += 1;
        // One fragment is finished before the next begins, so its elements lie together in the
        // list: with counts 3 and 2, entries 1 to 3 belong to fragment 1 and entries 4 and 5 to
        // fragment 2.
        ia[ip_frag_list + listed++] = uid;
        const int32_t corners = corner_node_count[family];
        for (int32_t q = 1; q <= nodes_per_element[family]; ++q) {
          const int32_t m = element_node(element, family, q);
          if (m <= 0 || label[static_cast<size_t>(m)] != 0) continue;
          // Corner nodes carry the growth on to their other elements. The remaining nodes of the
          // element join the fragment at once but never enter the front.
          label[static_cast<size_t>(m)] = q <= corners ? -F : F;
          grew = true;
        }
      }
      const int32_t g = group_of(node);
      if (g == 0) continue;
      // Nodes of one split group whose records agree in field 2 belong together even where no
      // element joins them. A node with a group must also have a record, as its fields are read
      // here without a test.
      const int32_t copy = record_field(record_of(node), 2);
      for (int64_t r = ia[ip_split_ptr + g - 1]; r < ia[ip_split_ptr + g]; ++r) {
        const int32_t m = record_field(r, 1);
        if (m == node || m <= 0 || record_of(m) == 0 || record_field(r, 2) != copy) continue;
        if (label[static_cast<size_t>(m)] != 0) continue;
        label[static_cast<size_t>(m)] = -F;
        grew = true;
      }
    }
    front.clear();
    // Nothing new was reached, so the front stays empty and the next turn looks for another seed.
    if (!grew) continue;
    for (int32_t k = 1; k <= n; ++k)
      if (label[static_cast<size_t>(k)] == -F) {
        // Turning -F into F only after the whole layer is done keeps the front unchanged while it
        // is being walked and enters each node once, in ascending order.
        label[static_cast<size_t>(k)] = F;
        front.push_back(k);
      }
  }
  fragment_count = fragments;
  if (fragments > 0) fragment_properties(label, fragments);
}

void fragment_output_step() {
  // Detection walks the whole model, so it runs only for a result state that is due; between such
  // states the tables and the count keep the last detection's figures.
  if (n_split_groups == 0 || fragment_list_output == 0) return;
  if (benchmark_mode == 1 && output_file_names.folder.empty()) return;
  if (result_state_due()) detect_fragments();
}
