/*
 * Turns bolt pre-stress commands into face loads on pairs of bolt and nut, or bolt and hole. A
 * part's nodes are split into connected bodies, each body gets a centre and an axis, the faces at
 * the bolt's end give a radius, and that radius picks the matching faces of the other side. Both
 * commands run the same search in each pass and advance the caller's counters; pass 2 also writes
 * the load and pair records and the report. The counters therefore give both the table sizes and
 * the write positions, and the two passes must see the same mesh and input.
 */
#include "connectors/prestressed_bolts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "database/command_codes.h"
#include "database/element_relations.h"
#include "database/element_topology.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "geometry_update/exterior_surface.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "model/parts/node_marking.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/boundary_state.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"
#include "state/physics_counts.h"
#include "state/split_counts.h"

namespace {

// Strides of the face, face-load and pair tables in the work arrays; they must match the layout
// the other users of these tables assume.
constexpr int32_t face_words = 6;
constexpr int32_t load_words = 10;
constexpr int32_t pair_words = 10;
constexpr int32_t label_width = 30;
// Corner and total node counts of the solid families 1..9.

const double* node_coord(int32_t n) { return &ra[ip_node_coord + 3 * int64_t{n - 1}]; }
const double* face_normal(int32_t f) { return &ra[ip_face_norm + 3 * int64_t{f - 1}]; }
const double* face_centre(int32_t f) { return &ra[ip_face_center + 3 * int64_t{f - 1}]; }
int32_t face_corner(int32_t f, int32_t k) { return ia[ip_face_1 + int64_t{face_words} * (f - 1) + k]; }
// A zero in the fourth corner slot marks a triangle.
int32_t face_corner_count(int32_t f) { return face_corner(f, 3) == 0 ? 3 : 4; }

// Whether the face is on the outer surface with all corners flagged.
bool exterior_face_of(int32_t f, const std::vector<int32_t>& flags) {
  if (ia[ip_face_ext + f - 1] == 0) return false;
  for (int32_t k = 0; k < face_corner_count(f); ++k) {
    const int32_t n = face_corner(f, k);
    if (n < 1 || flags[static_cast<size_t>(n - 1)] == 0) return false;
  }
  return true;
}

double face_area(int32_t f) {
  double area = 0.0;
  face_area_quadrature(f, area);
  return area;
}

// Split group of a node (0 for none).
int32_t split_group_of(int32_t n) { return n_split_groups > 0 ? ia[ip_split_n2g + 2 * int64_t{n - 1} + 1] : 0; }

// Mirror of x across symmetry plane k (0-based).
void mirror(const double x[3], int32_t k, double out[3]) {
  const double* p = &ra[ip_symm_plane_coord + 3 * int64_t{k}];
  const double* nk = &ra[ip_symm_plane_dir + 3 * int64_t{k}];
  // The signed distance s to the plane is taken off twice, which needs a unit normal. With the
  // plane through the origin and normal (1, 0, 0), the point (3, 1, 0) has s = 3 and lands on (-3,
  // 1, 0).
  const double d[3] = {x[0] - p[0], x[1] - p[1], x[2] - p[2]};
  const double s = dot3(d, nk);
  for (int c = 0; c < 3; ++c) out[c] = x[c] - 2.0 * s * nk[c];
}

// Planes (bit k for plane k) that a node's symmetry code puts it on.
int32_t planes_of_code(int32_t code) {
  // Codes 1 to 3 are single planes, 4 to 6 pairs and 7 all three. Code 5 gives 6, binary 110, so
  // planes 1 and 2 counted from 0. A code outside 0 to 7 counts as no plane.
  static constexpr int32_t bits[8] = {0, 1, 2, 4, 3, 6, 5, 7};
  return code >= 0 && code <= 7 ? bits[code] : 0;
}

bool any_symmetry_plane() {
  return symmetry_plane_active[0] != 0 || symmetry_plane_active[1] != 0 || symmetry_plane_active[2] != 0;
}

// Mass-weighted centre and principal axis of the body's nodes and their
// mirror images across the planes in the mask; returns the copy count.
double centre_and_axis(std::span<const int32_t> nodes, int32_t mask, double c[3], double a[3]) {
  double mass = 0.0, first[3] = {0.0, 0.0, 0.0}, second[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int32_t copies = 1;
  for (int32_t k = 0; k < 3; ++k)
    if (mask & (1 << k)) copies *= 2;
  for (const int32_t n : nodes) {
    const double m = ra[ip_node_mass + n - 1];
    // Three planes double the point three times, hence room for 8 images.
    double points[8][3];
    int32_t count = 1;
    for (int c3 = 0; c3 < 3; ++c3) points[0][c3] = node_coord(n)[c3];
    for (int32_t k = 0; k < 3; ++k) {
      if (!(mask & (1 << k))) continue;
      // Each plane mirrors all the images made so far, not just the node itself, so two planes
      // give 1, 2, then 4 points and fill all four quadrants.
      for (int32_t i = 0; i < count; ++i) mirror(points[i], k, points[count + i]);
      count *= 2;
    }
    for (int32_t i = 0; i < count; ++i) {
      const double* x = points[i];
      mass += m;
      for (int d = 0; d < 3; ++d) first[d] += m * x[d];
      second[0] += m * x[0] * x[0];
      second[1] += m * x[1] * x[1];
      second[2] += m * x[2] * x[2];
      second[3] += m * x[0] * x[1];
      second[4] += m * x[1] * x[2];
      second[5] += m * x[0] * x[2];
    }
  }
  for (int d = 0; d < 3; ++d) c[d] = mass > 0.0 ? first[d] / mass : 0.0;
  // Inertia about the mass centre, in the order xx, yy, zz, xy, yz, xz. The sums were taken about
  // the origin, so the share of the centre's offset is subtracted here.
  const double inertia[6] = {second[1] + second[2] - mass * (c[1] * c[1] + c[2] * c[2]),
                             second[2] + second[0] - mass * (c[2] * c[2] + c[0] * c[0]),
                             second[0] + second[1] - mass * (c[0] * c[0] + c[1] * c[1]),
                             -(second[3] - mass * c[0] * c[1]),
                             -(second[4] - mass * c[1] * c[2]),
                             -(second[5] - mass * c[0] * c[2])};
  double lambda[3], v[9];
  EIGVAL_3X3_SYMM(inertia, lambda);
  EIGVEC_3X3_SYMM(inertia, lambda, v);
  // The gap from each principal moment to its nearest neighbour. A round body has two nearly equal
  // moments across its axis, so the moment standing apart belongs to the axis, whether the body is
  // long or flat. Moments 2, 10 and 10.1 give gaps 8, 0.1 and 0.1, so the first is picked.
  const double d[3] = {std::min(std::fabs(lambda[0] - lambda[1]), std::fabs(lambda[0] - lambda[2])),
                       std::min(std::fabs(lambda[1] - lambda[2]), std::fabs(lambda[0] - lambda[1])),
                       std::min(std::fabs(lambda[0] - lambda[2]), std::fabs(lambda[1] - lambda[2]))};
  int32_t pick = 0;
  for (int32_t i = 1; i < 3; ++i)
    if (d[i] >= d[pick]) pick = i;
  // The sign of an eigenvector is arbitrary; bolt_axes turns it to a definite end afterwards.
  for (int c3 = 0; c3 < 3; ++c3) a[c3] = v[3 * pick + c3];
  return copies;
}

// One command entry after defaults. The part fields hold the user's IDs, while curve is the
// internal index looked up from curve_id.
struct EntryData {
  int32_t id = 0, bolt_part = 0, other_part = 0, curve_id = 0, curve = 0;
  double scale = 1.0, start = 0.0, end = 1e20;
};

// Zero input means default: scale 1, end time 1e20, and for the bolt and nut command the entry's
// own number as ID. A scale of zero can therefore not be used to switch a bolt off.
EntryData read_entry(int32_t code, int32_t e) {
  EntryData data;
  data.id = code == command_prestress_bolt ? entry_int(code, e, 1) : 0;
  if (code == command_prestress_bolt && data.id == 0) data.id = e;
  data.bolt_part = entry_int(code, e, 2);
  data.other_part = entry_int(code, e, 3);
  data.curve_id = entry_int(code, e, 4);
  data.scale = entry_real(code, e, 1);
  if (data.scale == 0.0) data.scale = 1.0;
  data.start = entry_real(code, e, 2);
  data.end = entry_real(code, e, 3);
  if (data.end == 0.0) data.end = 1e20;
  part_u2i(data.bolt_part, code);
  part_u2i(data.other_part, code);
  data.curve = curve_u2i(data.curve_id, code);
  return data;
}

std::vector<int32_t> part_flags(int32_t part_id) {
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
  mark_part_nodes(part_id, flags);
  return flags;
}

std::string padded(std::string_view label) { return pad_right(label, label_width); }

void report_face_list(std::string_view label, const std::vector<int32_t>& faces) {
  report_text(label, "", static_cast<int32_t>(label.size()));
  for (const int32_t f : faces) {
    std::string line;
    for (int32_t k = 0; k < face_corner_count(f); ++k) line += pad_left(integer_text(node_i2u(face_corner(f, k)), 10), 10);
    report_text(line, "", static_cast<int32_t>(line.size()));
  }
  report_blank_line();
}

// One face-load record at position load_face_count + counter.
void write_load(int32_t counter, int32_t face, int32_t curve, int32_t reference, double multiplier,
                const EntryData& data, int32_t pair_index) {
  // The counter starts at 1 and the records follow the load_face_count loads already there. With 5
  // of those, counter 1 starts 50 words into both the integer and the real table.
  const int64_t i = ip_load_iface + load_words * int64_t{load_face_count + counter - 1};
  const int64_t r = ip_load_rface + load_words * int64_t{load_face_count + counter - 1};
  ia[i] = face;
  ia[i + 1] = curve;
  ia[i + 2] = reference;
  ia[i + 8] = pair_index;
  ra[r] = multiplier;
  ra[r + 1] = data.start;
  ra[r + 2] = data.end;
}

// The pair work shared by both commands once the bolt body, its axis and
// the candidate faces of the other side are known.
struct PairFaces {
  std::vector<int32_t> bolt_faces, other_faces;
  // Areas of the full body, with the copies across symmetry planes included once the search is
  // done.
  double bolt_area = 0.0, other_area = 0.0;
  // The two nodes identify the pair in records and messages. The reference is the accepted bolt
  // face farthest along the axis, 0 if there is none.
  int32_t bolt_node = 0, other_node = 0, reference = 0;
};

// Collects the faces at the end the axis points to. The normal must lie within about 18 degrees of
// the axis (cosine 0.95) and the face centre more than half the body's length from the mass
// centre. For length 10 with the mass centre 4 from the head, the shank end at 6 passes the limit
// of 5, while a shoulder under the head does not. With no such face the area stays 0 and the
// callers skip their search for the other side.
void find_bolt_faces(const std::vector<int32_t>& body_flags, const BoltAxis& axis, PairFaces& pair) {
  double farthest = 0.0;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (!exterior_face_of(f, body_flags)) continue;
    // Set before the tests, so an error message can still name a node of the bolt when no end face
    // is found.
    pair.bolt_node = face_corner(f, 0);
    const double* c = face_centre(f);
    const double d[3] = {c[0] - axis.centre[0], c[1] - axis.centre[1], c[2] - axis.centre[2]};
    const double along = dot3(d, axis.axis);
    if (dot3(face_normal(f), axis.axis) > 0.95 && along > 0.5 * axis.extent) {
      pair.bolt_area += face_area(f);
      pair.bolt_faces.push_back(f);
      if (pair.reference == 0 || along > farthest) {
        farthest = along;
        pair.reference = f;
      }
    }
  }
  // Scales the modelled area up to the whole bolt, since the callers derive the radius from it as
  // for a full circle. A quarter model with end area 25 counts as 100.
  pair.bolt_area *= axis.copies;
}

// The pair's face loads, marked with the pair's number: the face-load
// phase gives the nut (or hole) faces exactly the opposite of the end
// faces' force.
void write_pair_loads(int32_t pass, int32_t& face_loads, const EntryData& data, const PairFaces& pair,
                      int32_t pair_index) {
  // The counter advances in both passes, but records are written in pass 2 alone, so the order of
  // the two loops must not differ between passes.
  for (const int32_t f : pair.bolt_faces) {
    ++face_loads;
    if (pass == 2) write_load(face_loads, f, data.curve, 0, -data.scale, data, pair_index);
  }
  for (const int32_t f : pair.other_faces) {
    ++face_loads;
    // The area ratio makes the total forces equal. With bolt area 50, nut area 200 and scale 1,
    // the end faces get -1 and the nut faces 0.25. An empty list, whose area is 0, never reaches
    // the division.
    if (pass == 2)
      write_load(face_loads, f, data.curve, pair.reference, data.scale * pair.bolt_area / pair.other_area, data,
                 pair_index);
  }
}

// Fills the first five of the ten words. The first three are 1, the bolt ID and the body number
// for a bolt and nut pair, and all 0 for a blind hole.
void write_pair_record(int32_t pair_index, int32_t w1, int32_t w2, int32_t w3, const PairFaces& pair) {
  const int64_t p = ip_bolt_idata + pair_words * int64_t{pair_index - 1};
  ia[p] = w1;
  ia[p + 1] = w2;
  ia[p + 2] = w3;
  ia[p + 3] = pair.bolt_node;
  ia[p + 4] = pair.other_node;
}

void report_entry_head(const EntryData& data, bool blind, int32_t pairs) {
  report_int(padded("  BOLT PART ID"), data.bolt_part, label_width, 10);
  report_int(padded(blind ? "  HOLE PART ID" : "  NUT PART ID"), data.other_part, label_width, 10);
  report_int(padded("  Pre-stress curve ID"), data.curve_id, label_width, 10);
  report_real(padded("  Curve scale factor"), data.scale, label_width);
  report_real(padded("  Start time"), data.start, label_width);
  report_real(padded("  End time"), data.end, label_width);
  report_int(padded(blind ? "  Number of bolt/hole pairs" : "  Number of bolt/nut pairs"), pairs, label_width, 10);
  report_blank_line();
}

void report_pair(bool blind, int32_t number, const PairFaces& pair) {
  report_int(padded(blind ? "  BOLT/HOLE PAIR ID" : "  BOLT/NUT PAIR ID"), number, label_width, 10);
  report_real(padded("  Bolt area"), pair.bolt_area, label_width);
  report_real(padded(blind ? "  Hole area" : "  Nut area"), pair.other_area, label_width);
  report_blank_line();
  report_face_list("  Bolt face list:", pair.bolt_faces);
  report_face_list(blind ? "  Hole face list:" : "  Nut face list:", pair.other_faces);
}

// Nodes of body b occupy first[b] up to but not including first[b + 1]. The result has one flag
// per model node, the form exterior_face_of expects.
std::vector<int32_t> body_flags(const BoltBodies& bodies, int32_t b) {
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
  for (int32_t i = bodies.first[static_cast<size_t>(b)]; i < bodies.first[static_cast<size_t>(b) + 1]; ++i)
    flags[static_cast<size_t>(bodies.nodes[static_cast<size_t>(i)] - 1)] = 1;
  return flags;
}

// Visits the elements attached to each node of the body and reports those of another part. A node
// shared with the nut or plate would tie the bolt directly to it. The part must be given as
// internal index, as element_part returns it.
void check_bolt_node_parts(int32_t e, const BoltBodies& bodies, int32_t b, int32_t bolt_part) {
  for (int32_t i = bodies.first[static_cast<size_t>(b)]; i < bodies.first[static_cast<size_t>(b) + 1]; ++i) {
    const int32_t n = bodies.nodes[static_cast<size_t>(i)];
    for (int32_t p = ia[ip_node_ccon1 + n - 1]; p < ia[ip_node_ccon1 + n]; ++p) {
      const int32_t el = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
      const int32_t f = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
      if (element_part(el, f) != bolt_part)
        input_error_value(command_prestress_bolt, e, 1, 0, message_merged_bolt_node, 1, node_i2u(n));
    }
  }
}

}  // namespace

// Splits the flagged nodes into connected bodies by flood fill. The lowest free node starts a
// body, and each wave adds the free corner nodes that share an element or a split group with the
// wave before. Two separate blocks with nodes 1 to 8 and 9 to 16 give the end marks 8 and 16.
BoltBodies bolt_part_bodies(std::span<const int32_t> node_flags) {
  BoltBodies bodies;
  // 1: in the pool; 0: not a candidate or already taken.
  std::vector<char> pool(static_cast<size_t>(n_nodes), 0);
  // Nodes of another type than 1 never enter the pool, so the bodies list corner nodes alone.
  for (int32_t n = 1; n <= n_nodes; ++n)
    pool[static_cast<size_t>(n - 1)] = node_flags[static_cast<size_t>(n - 1)] == 1 && ia[ip_node_type + n - 1] == 1;
  std::vector<int32_t> wave, next;
  int32_t scan = 1;
  // A node leaves the pool the moment it is queued, so it cannot be listed twice however many
  // elements lead to it.
  auto take = [&](int32_t n) {
    if (n < 1 || n > n_nodes || !pool[static_cast<size_t>(n - 1)]) return;
    pool[static_cast<size_t>(n - 1)] = 0;
    next.push_back(n);
  };
  for (;;) {
    while (scan <= n_nodes && !pool[static_cast<size_t>(scan - 1)]) ++scan;
    if (scan > n_nodes) break;
    pool[static_cast<size_t>(scan - 1)] = 0;
    bodies.nodes.push_back(scan);
    wave.assign(1, scan);
    while (!wave.empty()) {
      next.clear();
      for (const int32_t n : wave) {
        // Nodes of one split group count as connected although their elements no longer share a
        // node number; otherwise a bolt with split nodes would fall apart into several bodies.
        const int32_t g = split_group_of(n);
        if (g > 0) {
          for (int32_t m = ia[ip_split_ptr + g - 1]; m < ia[ip_split_ptr + g]; ++m)
            take(ia[ip_split_list + 12 * int64_t{m - 1}]);
        }
        for (int32_t p = ia[ip_node_ccon1 + n - 1]; p < ia[ip_node_ccon1 + n]; ++p) {
          const int32_t e = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
          const int32_t f = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
          if (f < 1 || f > 9) continue;
          for (int32_t k = 1; k <= corner_node_count[f]; ++k) take(element_node(e, f, k));
          // Higher-order nodes are struck from the pool without being listed, so none of them can
          // later start a body of its own.
          for (int32_t k = corner_node_count[f] + 1; k <= nodes_per_element[f]; ++k) {
            const int32_t m = element_node(e, f, k);
            if (m >= 1 && m <= n_nodes) pool[static_cast<size_t>(m - 1)] = 0;
          }
        }
      }
      // Sorting each wave makes the node order independent of the order in which elements are
      // stored.
      std::sort(next.begin(), next.end());
      bodies.nodes.insert(bodies.nodes.end(), next.begin(), next.end());
      wave.swap(next);
    }
    bodies.first.push_back(static_cast<int32_t>(bodies.nodes.size()));
  }
  return bodies;
}

// Gives each body its centre, axis, length and number of symmetry copies. The axis is turned
// towards the end farther from the mass centre, which find_bolt_faces relies on.
std::vector<BoltAxis> bolt_axes(int32_t command_code, int32_t entry, const BoltBodies& bodies) {
  std::vector<BoltAxis> axes(static_cast<size_t>(bodies.count()));
  const bool planes = any_symmetry_plane();
  for (int32_t b = 0; b < bodies.count(); ++b) {
    const std::span<const int32_t> nodes(bodies.nodes.data() + bodies.first[static_cast<size_t>(b)],
                                         static_cast<size_t>(bodies.first[static_cast<size_t>(b) + 1] -
                                                             bodies.first[static_cast<size_t>(b)]));
    // Gathers the planes that at least one node of the body lies on; these are the candidates for
    // mirroring. A node on all three planes at once is reported as an error.
    int32_t mask = 0;
    if (planes) {
      for (const int32_t n : nodes) {
        const int32_t code = ia[ip_symm_plane_node + n - 1];
        if (code == 7) input_error(command_code, entry, 1, 0, message_three_planes, 1);
        mask |= planes_of_code(code);
      }
    }
    // The centre is mass-weighted: a body without mass has none.
    double mass = 0.0;
    for (const int32_t n : nodes) mass += ra[ip_node_mass + n - 1];
    // Written as a negated test so that a mass that is not a number is caught too.
    if (!(mass > 0.0)) input_error(command_code, entry, 1, 0, message_massless, 1);
    BoltAxis& out = axes[static_cast<size_t>(b)];
    // A plane cutting across the axis would mirror the bolt lengthwise and double its end area, so
    // it is dropped and the axis is worked out again without it. For an axis along z, a plane with
    // normal x is kept and one with normal z is dropped. Planes are only ever removed, so the loop
    // ends after at most four rounds.
    for (;;) {
      out.copies = centre_and_axis(nodes, mask, out.centre, out.axis);
      int32_t kept = mask;
      for (int32_t k = 0; k < 3; ++k) {
        if ((mask & (1 << k)) && std::fabs(dot3(&ra[ip_symm_plane_dir + 3 * int64_t{k}], out.axis)) > 0.1)
          kept &= ~(1 << k);
      }
      if (kept == mask) break;
      mask = kept;
    }
    // The modelled nodes suffice for the length, because the planes still in the mask run nearly
    // along the axis and their images would project to almost the same range.
    double high = 0.0, low = 0.0;
    for (const int32_t n : nodes) {
      const double* x = node_coord(n);
      const double d[3] = {x[0] - out.centre[0], x[1] - out.centre[1], x[2] - out.centre[2]};
      const double p = dot3(d, out.axis);
      high = std::max(high, p);
      low = std::min(low, p);
    }
    out.extent = high - low;
    // With reaches of 4 and -6 the length is 10 and the axis is reversed, so the far end lies at
    // +6. The length itself does not change.
    if (high < std::fabs(low))
      for (double& c : out.axis) c = -c;
  }
  return axes;
}

void init_prestressed_bolts(int32_t pass, int32_t& face_loads, int32_t& prestressed_pairs) {
  const int32_t entries = entries_of(command_prestress_bolt);
  if (entries == 0) return;
  if (pass == 2) {
    report_int("[ PRE-STRESSED BOLTS ]", 0, 22, 0);
    report_blank_line();
  }
  for (int32_t e = 1; e <= entries; ++e) {
    const EntryData data = read_entry(command_prestress_bolt, e);
    const BoltBodies bolts = bolt_part_bodies(part_flags(data.bolt_part));
    const BoltBodies nuts = bolt_part_bodies(part_flags(data.other_part));
    // Bolts and nuts are matched one to one by number, so unequal body counts are an input error.
    if (bolts.count() != nuts.count()) input_error(command_prestress_bolt, e, 1, 0, message_bolts_and_nuts, 1);
    if (pass == 2) report_entry_head(data, false, bolts.count());
    const std::vector<BoltAxis> bolt_axis = bolt_axes(command_prestress_bolt, e, bolts);
    const std::vector<BoltAxis> nut_axis = bolt_axes(command_prestress_bolt, e, nuts);
    const int32_t bolt_part = part_u2i(data.bolt_part, 0);
    for (int32_t h = 0; h < bolts.count(); ++h) {
      check_bolt_node_parts(e, bolts, h, bolt_part);
      ++prestressed_pairs;
      const BoltAxis& axis = bolt_axis[static_cast<size_t>(h)];
      int32_t nut = 0;
      double nearest = 0.0;
      for (int32_t k = 0; k < nuts.count(); ++k) {
        const double* cn = nut_axis[static_cast<size_t>(k)].centre;
        const double d[3] = {axis.centre[0] - cn[0], axis.centre[1] - cn[1], axis.centre[2] - cn[2]};
        const double ad = dot3(d, axis.axis);
        // Distance of the nut's centre from the bolt's axis, with a thousandth of the squared
        // axial offset added to separate nuts on the same line. Coaxial nuts 10 and 30 away score
        // 0.32 and 0.95, and one 5 to the side scores at least 5. The absolute value guards the
        // root against rounding below zero.
        const double distance = std::sqrt(std::fabs(dot3(d, d) - ad * ad + 0.001 * ad * ad));
        if (k == 0 || distance < nearest) {
          nearest = distance;
          nut = k;
        }
      }
      PairFaces pair;
      find_bolt_faces(body_flags(bolts, h), axis, pair);
      // Radius of the circle with the area of the bolt's end. Zero means no end face was found;
      // the search below is then skipped and the missing nut is reported.
      const double radius = std::sqrt(pair.bolt_area / std::numbers::pi);
      const std::vector<int32_t> nut_flags = body_flags(nuts, nut);
      for (int32_t f = 1; f <= n_faces && radius > 0.0; ++f) {
        if (!exterior_face_of(f, nut_flags)) continue;
        pair.other_node = face_corner(f, 0);
        const double* n = face_normal(f);
        const double q = dot3(n, axis.axis);
        // Keeps faces whose normal is within about 3 degrees of square to the axis, as on a bore.
        // It also keeps the length divided by below well away from zero.
        if (std::fabs(q) >= 0.05) continue;
        double v[3] = {n[0] - q * axis.axis[0], n[1] - q * axis.axis[1], n[2] - q * axis.axis[2]};
        const double length = std::sqrt(dot3(v, v));
        for (double& c : v) c /= length;
        const double* c = face_centre(f);
        const double d[3] = {c[0] - axis.centre[0], c[1] - axis.centre[1], c[2] - axis.centre[2]};
        // Distance from the axis to the plane of the face, measured along its normal. Normals of a
        // bore point inwards and make it negative, hence the absolute value. For radius 5 the
        // accepted range is 4.5 to 5.5, so an outer flat at 8 is left out.
        const double rho = dot3(d, v);
        if (std::fabs(std::fabs(rho) - radius) / radius < 0.1) {
          pair.other_area += face_area(f);
          pair.other_faces.push_back(f);
        }
      }
      // The nut was mirrored by its own planes, so its own copy count applies, not the bolt's.
      pair.other_area *= nut_axis[static_cast<size_t>(nut)].copies;
      if (pair.other_area == 0.0)
        input_error_value(command_prestress_bolt, e, 1, 0, message_no_nut, 1,
                          pair.bolt_node > 0 ? node_i2u(pair.bolt_node) : 0);
      if (pass == 2) {
        write_pair_record(prestressed_pairs, 1, data.id, h + 1, pair);
        report_pair(false, h + 1, pair);
      }
      write_pair_loads(pass, face_loads, data, pair, prestressed_pairs);
    }
  }
}

// Differs from the bolt and nut command in that the hole part is not split into bodies and has no
// axis of its own. Its exterior faces are all tested against each bolt's axis, and neither the
// body count nor shared nodes are checked.
void init_prestressed_blind_hole_bolts(int32_t pass, int32_t& face_loads, int32_t& prestressed_pairs) {
  const int32_t entries = entries_of(command_prestress_blind_hole_bolt);
  if (entries == 0) return;
  if (pass == 2) {
    report_int("[ PRE-STRESSED BLIND HOLE BOLTS ]", 0, 33, 0);
    report_blank_line();
  }
  for (int32_t e = 1; e <= entries; ++e) {
    const EntryData data = read_entry(command_prestress_blind_hole_bolt, e);
    const BoltBodies bolts = bolt_part_bodies(part_flags(data.bolt_part));
    const std::vector<int32_t> hole_flags = part_flags(data.other_part);
    if (pass == 2) report_entry_head(data, true, bolts.count());
    const std::vector<BoltAxis> bolt_axis = bolt_axes(command_prestress_blind_hole_bolt, e, bolts);
    for (int32_t h = 0; h < bolts.count(); ++h) {
      ++prestressed_pairs;
      const BoltAxis& axis = bolt_axis[static_cast<size_t>(h)];
      PairFaces pair;
      find_bolt_faces(body_flags(bolts, h), axis, pair);
      const double radius = std::sqrt(pair.bolt_area / std::numbers::pi);
      for (int32_t f = 1; f <= n_faces && radius > 0.0; ++f) {
        if (!exterior_face_of(f, hole_flags)) continue;
        if (std::fabs(dot3(face_normal(f), axis.axis)) > 0.001) continue;
        const double* c = face_centre(f);
        const double d[3] = {c[0] - axis.centre[0], c[1] - axis.centre[1], c[2] - axis.centre[2]};
        const double along = dot3(d, axis.axis);
        // The part of the offset square to the axis; its length is the distance of the face centre
        // from the axis, wherever the face lies along the bolt.
        const double off[3] = {d[0] - along * axis.axis[0], d[1] - along * axis.axis[1], d[2] - along * axis.axis[2]};
        const double r = std::sqrt(dot3(off, off));
        // A wider band than for nuts: radius 5 accepts centres from 3.5 to 6.5 away. The normal
        // test above is stricter in return, with 0.001 instead of 0.05.
        if (std::fabs(r / radius - 1.0) <= 0.3) {
          pair.other_node = face_corner(f, 0);
          pair.other_area += face_area(f);
          pair.other_faces.push_back(f);
        }
      }
      // The hole has no symmetry data of its own, so the bolt's copy count stands in and both
      // areas are scaled alike.
      pair.other_area *= axis.copies;
      if (pair.other_area == 0.0)
        input_error_value(command_prestress_blind_hole_bolt, e, 1, 0, message_no_nut, 1,
                          pair.bolt_node > 0 ? node_i2u(pair.bolt_node) : 0);
      if (pass == 2) {
        write_pair_record(prestressed_pairs, 0, 0, 0, pair);
        report_pair(true, h + 1, pair);
      }
      write_pair_loads(pass, face_loads, data, pair, prestressed_pairs);
    }
  }
}
