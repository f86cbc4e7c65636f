/*
 * Generates solid weld beads along paths of nodes where plates meet, writes them as a keyword deck
 * and ends the run. Every entry is read and checked before the deck is opened; then one WeldPath
 * per entry turns its node set into cross-sections snapped to plate faces, spaces stations along
 * the path, and writes nodes and elements. Sections are built in path order, because the two plate
 * directions are carried from one node to the next. The node and element counters are shared by
 * reference, so numbering runs on from entry to entry.
 */
#include "mesh_edit/components/weld_generation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "mesh_edit/components/weld_projection.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "state/mesh_counts.h"
#include "maths/vector_routines.h"
#include "report/output_file_names.h"
#include "report/input_errors.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

constexpr double sqrt2 = 1.4142135623730951;
// Stride between faces in the integer array; candidate_faces reads the first four words of each as
// nodes.
constexpr int32_t face_words = 6;

using Vec = std::array<double, 3>;

Vec operator+(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec operator-(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec operator*(double s, const Vec& a) { return {s * a[0], s * a[1], s * a[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
// A zero vector comes back unchanged instead of dividing by zero, so callers that need a direction
// test the norm of the result.
Vec unit(const Vec& a) {
  const double n = norm(a);
  return n > 0.0 ? (1.0 / n) * a : a;
}
// The angle between two unit vectors; rounding may carry their dot product
// just past 1.
double angle_between(const Vec& a, const Vec& b) { return std::acos(std::clamp(dot(a, b), -1.0, 1.0)); }
// Removes the part of a that lies along the given direction, which must have unit length for the
// remainder to be perpendicular.
Vec without(const Vec& a, const Vec& along) { return a - dot(a, along) * along; }
// Turns a about the unit axis k by the angle (Rodrigues).
Vec turned(const Vec& a, const Vec& k, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return c * a + s * cross(k, a) + (1.0 - c) * dot(k, a) * k;
}

// Node numbers start at 1, so node 1 sits at the very start of the coordinate block. A node number
// of 0 would read before it.
Vec node_x(int32_t node) {
  const int64_t at = ip_node_coord + 3 * int64_t{node - 1};
  return {ra[at], ra[at + 1], ra[at + 2]};
}
Vec node_normal(int32_t node) {
  const int64_t at = ip_node_norm + 3 * int64_t{node - 1};
  return {ra[at], ra[at + 1], ra[at + 2]};
}
Vec face_normal(int32_t face) {
  const int64_t at = ip_face_norm + 3 * int64_t{face - 1};
  return {ra[at], ra[at + 1], ra[at + 2]};
}

// The 16-column exponent form of "weld.k": a blank or a minus sign, "0.",
// nine digits, "E" and a signed two-digit exponent.
std::string weld_real(double value) {
  // Zero needs its own text: the exponent shift below would turn it into E+01.
  if (value == 0.0) return " 0.000000000E+00";
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.8e", std::fabs(value));
  const std::string text(digits);
  // Moving the decimal point one place left raises the exponent by one: 123.456789 prints as
  // 1.23456789e+02 and becomes 0.123456789E+03.
  const int exponent = std::stoi(text.substr(text.find('e') + 1)) + 1;
  char out[40];
  std::snprintf(out, sizeof out, "%c0.%c%sE%c%02d", value < 0.0 ? '-' : ' ', text[0], text.substr(2, 8).c_str(),
                exponent < 0 ? '-' : '+', std::abs(exponent));
  return out;
}

std::string int8(int64_t value) {
  char out[24];
  std::snprintf(out, sizeof out, "%8lld", static_cast<long long>(value));
  return out;
}

// One weld entry as read from the input. A ref1 or ref2 of 0 means no reference node, a count of 0
// or less puts a station at each path node, and a corner switch of 1 keeps that plate's direction
// from turning at corners.
struct WeldEntry {
  int32_t entry, set, type, part, count, ref1, ref2, corner1, corner2;
  double throat, offset;
};

// Section points (the first 3, 7 or 4 used) at one path node.
using Section = std::array<Vec, 7>;

// Section positions (a, b) of types 1 and 2: root + a L1 u + b L2 v.
constexpr double section_ab[7][2] = {{0, 0}, {1, 0}, {0, 1}, {0.33, 0.33}, {0.5, 0}, {0, 0.5}, {0.5, 0.5}};
// Points snapped when a station is written (the first three of type 3).
constexpr bool snapped_point[7] = {true, true, true, false, true, true, false};
// Section cells; a 0 fourth entry marks a triangle.
constexpr int32_t cells_type1[1][4] = {{1, 3, 2, 0}};
// Entries are section points counted from 1. The three quads meet at the inner point 4 and share
// the edge midpoints 5, 6 and 7, which together fill the triangle of points 1, 2 and 3.
constexpr int32_t cells_type2[3][4] = {{1, 6, 4, 5}, {4, 6, 3, 7}, {2, 5, 4, 7}};
constexpr int32_t cells_type3[1][4] = {{2, 4, 3, 1}};

// Builds the weld of one entry and writes it to the open deck. It keeps references to the entry
// and to both counters, so these must outlive it. The counters hold the last number used, and
// write raises them before each use.
class WeldPath {
 public:
  WeldPath(const WeldEntry& entry, std::FILE* out, int64_t& next_node, int64_t& next_element)
      : e_(entry), out_(out), next_node_(next_node), next_element_(next_element) {}

  // Each step reads what earlier ones stored: the face search needs the leg length, the sections
  // need angles and candidate faces, the stations need the finished sections, and write needs the
  // station positions.
  void build() {
    read_path();
    // The leg of a right-angled, equal-legged fillet with this throat: a throat of 5 gives legs of
    // about 7.07. Other plate angles are corrected in section.
    legs_ = e_.throat * sqrt2;
    corner_angles();
    candidate_faces();
    sections();
    stations();
    write();
  }

 private:
  [[noreturn]] void fail(int32_t field, int32_t message) const {
    input_error(command_weld, e_.entry, 1, field, message, 1);
    exit_program(1);
  }
  [[noreturn]] void no_face(int32_t k) const {
    const std::string text = "Error: *WELD entry " + std::to_string(e_.entry) + ": no plate face near path node " +
                             std::to_string(node_i2u(path_[static_cast<size_t>(k)]));
    std::printf(" %s\n", text.c_str());
    append_input_error_record(command_weld, text);
    exit_program(1);
  }

  void read_path() {
    SetRecord record;
    if (!find_set(command_set_node, e_.set, record)) {
      input_error_value(command_weld, e_.entry, 1, 1, message_invalid_node_set, 1, e_.set);
      exit_program(1);
    }
    for (int64_t p = record.first; p <= record.last; ++p) {
      const int32_t id = set_word(command_set_node, p);
      if (id != 0) path_.push_back(node_u2i(id, command_weld));
    }
    // A closed path names its first node again at the end. The repeat is kept in path_, so the
    // last segment is handled like the others, and write later drops the doubled station.
    closed_ = path_.size() > 2 && path_.front() == path_.back();
    // A path needs two nodes apart; a segment of zero length has no
    // direction.
    if (path_.size() < 2) fail(1, message_invalid_value);
    // Written as a negated comparison so that a NaN length is rejected as well.
    for (size_t k = 1; k < path_.size(); ++k)
      if (!(norm(node_x(path_[k]) - node_x(path_[k - 1])) > 0.0)) fail(1, message_invalid_value);
  }

  int32_t m() const { return static_cast<int32_t>(path_.size()); }
  Vec at(int32_t k) const { return node_x(path_[static_cast<size_t>(k)]); }
  // Unit direction of the segment into node k (from k - 1) and out of it;
  // a closed path wraps over its repeated end node.
  Vec incoming(int32_t k) const {
    if (k == 0) return closed_ ? unit(at(m() - 1) - at(m() - 2)) : unit(at(1) - at(0));
    return unit(at(k) - at(k - 1));
  }
  Vec outgoing(int32_t k) const {
    if (k == m() - 1) return closed_ ? unit(at(1) - at(0)) : unit(at(k) - at(k - 1));
    return unit(at(k + 1) - at(k));
  }

  // Stores how far the path turns at each node: 0 on a straight run, about 1.57 at a square
  // corner. The ends of an open path stay 0, and both copies of a closed path's end node get the
  // same angle.
  void corner_angles() {
    angles_.assign(path_.size(), 0.0);
    for (int32_t k = 0; k < m(); ++k) {
      const bool end = k == 0 || k == m() - 1;
      if (end && !closed_) continue;
      angles_[static_cast<size_t>(k)] = angle_between(incoming(k), outgoing(k));
    }
  }

  void candidate_faces() {
    Vec low = at(0), high = at(0);
    for (int32_t k = 1; k < m(); ++k)
      for (int c = 0; c < 3; ++c) {
        low[c] = std::min(low[c], at(k)[c]);
        high[c] = std::max(high[c], at(k)[c]);
      }
    // The search box grows by one percent of the path's diagonal plus one leg, so that faces a
    // weld toe may reach are included even when the path is straight and its box is flat.
    const double widen = static_cast<double>(0.01f) * norm(high - low) + legs_;
    for (int c = 0; c < 3; ++c) {
      low[c] -= widen;
      high[c] += widen;
    }
    for (int32_t f = 1; f <= n_faces; ++f) {
      if (ia[ip_face_ext + f - 1] != 1) continue;
      Vec flow = {1e300, 1e300, 1e300}, fhigh = {-1e300, -1e300, -1e300};
      for (int c = 0; c < 4; ++c) {
        const int32_t node = ia[ip_face_1 + face_words * int64_t{f - 1} + c];
        // A zero word means no node in that slot; looking it up would read outside the
        // coordinates.
        if (node == 0) continue;
        const Vec x = node_x(node);
        for (int d = 0; d < 3; ++d) {
          flow[d] = std::min(flow[d], x[d]);
          fhigh[d] = std::max(fhigh[d], x[d]);
        }
      }
      bool overlap = true;
      // Boxes that merely touch count as overlapping. The test is a coarse filter, and the real
      // distance work is left to the projection.
      for (int d = 0; d < 3; ++d) overlap = overlap && fhigh[d] >= low[d] && flow[d] <= high[d];
      if (overlap) candidates_.push_back(f);
    }
  }

  // Projection of p onto the nearest candidate face that passes the facing
  // test: along direction d when given, else along the face's normal.
  Vec snap(const Vec& p, const Vec* d, const Vec& test, int32_t mode, double threshold, int32_t& face) const {
    Vec q{};
    const Vec none{};
    weld_nearest_face(candidates_, d ? d->data() : none.data(), d != nullptr, test.data(), mode, threshold, p.data(),
                      q.data(), face);
    return q;
  }
  // For points that must lie on a plate: a miss stops the run with a message naming path node k.
  Vec snap_any(const Vec& p, int32_t k) const {
    int32_t face = 0;
    const Vec q = snap(p, nullptr, node_normal(path_[static_cast<size_t>(k)]), 1, -5.0, face);
    if (face == 0) no_face(k);
    return q;
  }

  // Plate directions at the first path node.
  void first_frame(const Vec& t) {
    const int32_t node = path_.front();
    const Vec x = at(0), nn = node_normal(node);
    int32_t face = 0;
    if (e_.ref1 != 0) u_ = unit(without(node_x(e_.ref1) - x, t));
    if (e_.ref2 != 0) {
      const Vec r2 = node_x(e_.ref2);
      const Vec s = snap(r2, nullptr, nn, 1, -5.0, face);
      v_ = unit(without(r2 - s, t));
      // Without reference node 1 the first plate runs along the normal of
      // the second plate's face.
      if (e_.ref1 == 0 && face != 0) u_ = unit(without(face_normal(face), t));
    }
    if (e_.ref1 == 0 && e_.ref2 == 0) {
      int32_t faces[5];
      double distances[5];
      weld_faces_near_node(candidates_, node, x.data(), legs_, faces, distances);
      std::vector<Vec> normals;
      for (int32_t f : faces) {
        if (f == 0) continue;
        const Vec n = face_normal(f);
        // Faces that look the same way as the node normal belong to the node's own plate side; the
        // others give the direction of the first plate.
        if (dot(n, nn) > 0.0) continue;
        bool repeated = false;
        // A dot product above 0.8 means normals within about 37 degrees. Counting such faces once
        // keeps a finely meshed plate from outweighing another in the sum.
        for (const Vec& kept : normals) repeated = repeated || dot(kept, n) > 0.8;
        if (!repeated) normals.push_back(n);
      }
      Vec sum{};
      for (const Vec& n : normals) sum = sum + n;
      if (!closed_) sum = without(sum, t);
      u_ = unit(sum);
      // Opposing normals can cancel, and so can the removal of the tangent part; either leaves no
      // direction to start from.
      if (!(norm(u_) > 0.0)) no_face(0);
    }
    if (e_.ref2 == 0) {
      v_ = unit(cross(u_, t));
      // The cross product fixes the line but not its sense, so v_ is flipped to the side the node
      // normal points to.
      if (dot(v_, nn) < 0.0) v_ = -1.0 * v_;
    }
  }

  // At a corner the tangent bisects the two segments, which places the section on the mitre plane.
  // The last node of an open path reuses the previous tangent, so this must be called in path
  // order, before the new tangent is appended.
  Vec tangent(int32_t k) const {
    if (!closed_ && k == 0) return incoming(1);
    if (!closed_ && k == m() - 1) return tangents_.back();
    return unit(outgoing(k) + incoming(k));
  }

  void sections() {
    sections_.resize(path_.size());
    for (int32_t k = 0; k < m(); ++k) {
      const Vec t = tangent(k);
      tangents_.push_back(t);
      const double a = angles_[static_cast<size_t>(k)];
      double turn_u;
      if (k == 0) {
        first_frame(t);
      } else {
        // Carry the plate directions from the previous tangent to this one
        // (a corner turns them); corner switches keep one of them.
        const Vec& before = tangents_[static_cast<size_t>(k - 1)];
        const Vec axis = cross(before, t);
        const double turn = angle_between(before, t);
        // Parallel tangents have no rotation axis, so the directions are carried over unturned.
        if (norm(axis) > 1e-12 && turn > 0.0) {
          const Vec k_axis = unit(axis);
          if (e_.corner1 != 1) u_ = turned(u_, k_axis, turn);
          if (e_.corner2 != 1) v_ = turned(v_, k_axis, turn);
        }
        // Removes what is left along the tangent, from rounding or from a direction that a corner
        // switch kept unturned.
        u_ = unit(without(u_, t));
        v_ = unit(without(v_, t));
      }
      // The share of the corner angle by which the plate-1 direction turns
      // (the first node of a closed path is a corner like the others).
      turn_u = e_.corner1 == 1 ? 0.0 : (e_.corner2 == 1 ? a : 0.5 * a);
      sections_[static_cast<size_t>(k)] = section(k, t, a, turn_u);
      // Records on which side of the path the section lies, once u_ and v_ have been refined at
      // the first node; write uses it to order the stations within each element.
      if (k == 0) left_handed_ = dot(cross(v_, u_), at(1) - at(0)) < 0.0;
    }
  }

  // Builds the section points at path node k: it refines u_ and v_ against the plates, finds the
  // root, places the two toes and fills in the rest. The changed u_ and v_ stay in the object and
  // are the starting directions for the next node.
  Section section(int32_t k, const Vec& t, double a, double turn_u) {
    (void)t;
    const int32_t node = path_[static_cast<size_t>(k)];
    const Vec x = at(k), nn = node_normal(node);
    const bool end = !closed_ && (k == 0 || k == m() - 1);
    double l1 = legs_, l2 = legs_;
    if (!end) {
      // Lengthens the legs on the mitre plane so the weld keeps its size beside the corner. For a
      // square corner shared equally, turn_u is 0.785 and both legs grow by 1 / cos(0.393), about
      // 1.08. If plate 1 takes the whole turn, l1 grows by 1.41 and l2 is unchanged.
      l1 = legs_ / std::cos(0.5 * turn_u);
      l2 = legs_ / std::cos(0.5 * (a - turn_u));
    }
    int32_t face = 0;
    Vec s = snap(x, &u_, u_, 2, -0.5, face);
    if (face == 0) s = x;
    // Steps a tenth of a leg along the plate and snaps back to its surface, so that u_ follows a
    // curved or tilted face. A miss keeps the carried direction.
    const Vec ahead = snap(x + (0.1 * legs_) * u_, nullptr, v_, 1, 0.3, face);
    if (face != 0 && norm(ahead - x) > 0.0) u_ = unit(ahead - x);
    const Vec root = snap(x, &u_, u_, 1, 0.3, face);
    if (face == 0) no_face(k);
    const Vec along = snap(root + (0.1 * l2) * v_, nullptr, u_, 1, 0.3, face);
    if (face != 0 && norm(along - root) > 0.0) v_ = unit(along - root);
    const double opening = angle_between(u_, v_);
    // Keeps the throat when the plates are not square to each other: the factor is 1 at 90 degrees
    // and about 0.82 at 60. Wide openings would make it grow without bound, so it stops at 1.5,
    // reached near 124 degrees.
    const double factor = std::min(1.0 / (sqrt2 * std::cos(0.5 * opening)), 1.5);
    l1 *= factor;
    l2 *= factor;
    const Vec toe1 = snap(root + l1 * u_, nullptr, nn, 1, 0.0, face);
    if (face == 0) no_face(k);
    Vec toe2 = snap(root + l2 * v_, nullptr, u_, 1, 0.3, face);
    if (face == 0) no_face(k);
    // At turns above 0.5 radians, about 29 degrees, the second toe is also projected onto nearby
    // faces taken one at a time, passing over those whose normal leans along v_. Each hit starts
    // from the toe left by the one before.
    if (a > 0.5) {
      int32_t faces[5];
      double distances[5];
      weld_faces_near_node(candidates_, node, toe2.data(), 0.3 * legs_, faces, distances);
      for (int32_t f : faces) {
        if (f == 0 || !(dot(face_normal(f), v_) < 0.1)) continue;
        const std::vector<int32_t> one = {f};
        Vec q{};
        int32_t hit = 0;
        const Vec normal = face_normal(f);
        weld_nearest_face(one, normal.data(), false, normal.data(), 1, -5.0, toe2.data(), q.data(), hit);
        if (hit != 0) toe2 = q;
      }
    }
    // v_ now points from s to the final toe, and the points below as well as the next node use
    // this direction.
    if (norm(toe2 - s) > 0.0) v_ = unit(toe2 - s);
    Section points{};
    if (e_.type == 3) {
      const double o = e_.offset;
      const Vec gap = x - s;
      const double c = norm(gap) > 0.0 ? std::fabs(dot(u_, unit(gap))) : 0.0;
      // A gap counts only if it runs nearly along u_, with a cosine above 0.9; a gap of 2 at
      // cosine 0.95 gives d = 1.9. The second plate's two points are then moved out by d in
      // addition to the offset.
      const double d = c > 0.9 ? norm(gap) * c : 0.0;
      points[0] = snap_any(x + o * u_, k);
      points[1] = snap_any(s + (d + o) * v_, k);
      points[2] = snap_any(x + (l1 + o) * u_, k);
      points[3] = snap_any(s + (l2 + o + d) * v_, k);
      return points;
    }
    // All seven points are laid out from the root, then points 2 and 3 are replaced by the snapped
    // toes. Type 1 writes only the first three.
    for (int p = 0; p < 7; ++p) points[static_cast<size_t>(p)] = root + (section_ab[p][0] * l1) * u_ + (section_ab[p][1] * l2) * v_;
    points[1] = toe1;
    points[2] = toe2;
    return points;
  }

  void stations() {
    // Arc length along the root line; a closed path's last section is its
    // first.
    if (closed_) sections_.back() = sections_.front();
    arc_.assign(path_.size(), 0.0);
    for (size_t k = 1; k < sections_.size(); ++k)
      arc_[k] = arc_[k - 1] + norm(sections_[k][0] - sections_[k - 1][0]);
    const double total = arc_.back();
    if (!(total > 0.0)) fail(1, message_invalid_value);
    if (e_.count <= 0) {
      station_arc_ = arc_;
      return;
    }
    // Pieces end at corners sharper than 0.1 radians, so a station falls on the corner instead of
    // cutting across it.
    std::vector<double> breaks = {0.0};
    for (int32_t k = 1; k + 1 < m(); ++k)
      if (angles_[static_cast<size_t>(k)] > 0.1) breaks.push_back(arc_[static_cast<size_t>(k)]);
    breaks.push_back(total);
    std::vector<int32_t> steps;
    int32_t sum = 0;
    for (size_t p = 1; p < breaks.size(); ++p) {
      // Each piece gets a share by length but at least one step, which can push the sum above the
      // requested count.
      const int32_t n = std::max(1, round_half_away(e_.count * (breaks[p] - breaks[p - 1]) / total));
      steps.push_back(n);
      sum += n;
    }
    while (sum > e_.count) {
      const int32_t largest = *std::max_element(steps.begin(), steps.end());
      if (largest <= 0) break;
      // Every piece that has the largest count loses a step in the same pass, so the sum can drop
      // below the request: with a count of 4 and shares of 1.6, 1.6 and 0.8, the steps 2, 2, 1
      // become 1, 1, 1.
      for (int32_t& n : steps)
        if (n == largest) {
          n -= 1;
          sum -= 1;
        }
    }
    station_arc_ = {0.0};
    for (size_t p = 0; p < steps.size(); ++p) {
      const double piece = breaks[p + 1] - breaks[p];
      for (int32_t s = 1; s <= steps[p]; ++s) station_arc_.push_back(station_arc_.back() + piece / steps[p]);
    }
    // Replaces the accumulated sum by the exact length, so rounding does not shift the end of the
    // weld.
    station_arc_.back() = total;
  }

  // The section interpolated at arc length s.
  Section station(double s) const {
    size_t j = 1;
    while (j + 1 < arc_.size() && !(s <= arc_[j])) ++j;
    if (s <= arc_[0]) return sections_.front();
    const double span = arc_[j] - arc_[j - 1];
    // w is the weight of the earlier section: between arcs 0 and 10, s = 2.5 gives w = 0.75.
    // Sections at the same arc length have no span, and the later one is taken.
    const double w = span > 0.0 ? (arc_[j] - s) / span : 0.0;
    Section out{};
    for (size_t p = 0; p < 7; ++p) out[p] = w * sections_[j - 1][p] + (1.0 - w) * sections_[j][p];
    return out;
  }

  void write() {
    const int32_t points = e_.type == 1 ? 3 : (e_.type == 2 ? 7 : 4);
    size_t count = station_arc_.size();
    if (closed_) count -= 1;  // the last station is the first
    std::fprintf(out_, "*NODE\n");
    const int64_t first_node = next_node_;
    for (size_t i = 0; i < count; ++i) {
      const Section sec = station(station_arc_[i]);
      // The path node nearest along the path gives the facing normal.
      for (int32_t p = 0; p < points; ++p) {
        Vec x = sec[static_cast<size_t>(p)];
        // Interpolated points lie on the chord between two sections, so on a curved plate they
        // must be put back onto its surface.
        if (snapped_point[p]) x = snap_any(x, nearest_path_node(station_arc_[i]));
        // Must come before the output: weld_real parses an exponent that the text of a NaN or an
        // infinity lacks.
        if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2])) no_face(nearest_path_node(station_arc_[i]));
        std::fprintf(out_, "%s%s%s%s\n", int8(++next_node_).c_str(), weld_real(x[0]).c_str(),
                     weld_real(x[1]).c_str(), weld_real(x[2]).c_str());
      }
    }
    std::fprintf(out_, "*ELEMENT_SOLID\n");
    // Gives the number just before a station's first node, so adding a cell entry counted from 1
    // yields the node. With first_node = 100 and type 1, station 2 has base 106 and nodes 107 to
    // 109. The remainder leads a closed path's last element back to station 0.
    const auto base = [&](size_t i) { return first_node + static_cast<int64_t>(i % count) * points; };
    const size_t steps = closed_ ? count : count - 1;
    const int32_t(*cells)[4] = e_.type == 1 ? cells_type1 : (e_.type == 2 ? cells_type2 : cells_type3);
    const int cell_count = e_.type == 2 ? 3 : 1;
    for (size_t i = 0; i < steps; ++i) {
      int64_t b0 = base(i), b1 = base(i + 1);
      // Swapping the two stations reverses the element's winding, so that its orientation does not
      // depend on which side of the path the weld lies.
      if (left_handed_) std::swap(b0, b1);
      for (int c = 0; c < cell_count; ++c) {
        const int32_t* q = cells[c];
        int64_t nodes[8];
        if (q[3] != 0) {
          for (int n = 0; n < 4; ++n) {
            nodes[n] = b0 + q[n];
            nodes[4 + n] = b1 + q[n];
          }
        } else {
          // A triangular cell becomes a wedge written with eight nodes: the third point of each
          // station is repeated to fill the places of the missing corners.
          const int64_t wedge[8] = {b0 + q[1], b0 + q[0], b1 + q[0], b1 + q[1], b0 + q[2], b0 + q[2], b1 + q[2], b1 + q[2]};
          std::copy(wedge, wedge + 8, nodes);
        }
        std::string line = int8(++next_element_) + int8(e_.part);
        for (int64_t n : nodes) line += int8(n);
        std::fprintf(out_, "%s\n", line.c_str());
      }
    }
  }

  // Ties go to the lower index, because a later node must be strictly nearer to replace the best
  // one.
  int32_t nearest_path_node(double s) const {
    int32_t best = 0;
    for (int32_t k = 1; k < m(); ++k)
      if (std::fabs(arc_[static_cast<size_t>(k)] - s) < std::fabs(arc_[static_cast<size_t>(best)] - s)) best = k;
    return best;
  }

  const WeldEntry& e_;
  std::FILE* out_;
  int64_t& next_node_;
  int64_t& next_element_;
  std::vector<int32_t> path_;
  bool closed_ = false;
  double legs_ = 0.0;
  std::vector<double> angles_, arc_, station_arc_;
  std::vector<int32_t> candidates_;
  std::vector<Vec> tangents_;
  std::vector<Section> sections_;
  // Unit directions along the first and second plate, updated while the sections are built and not
  // used after that.
  Vec u_{}, v_{};
  bool left_handed_ = false;
};

// Integer and real fields are counted separately, each from 1. The reference nodes still carry
// user numbers here; generate_welds converts them.
WeldEntry read_weld(int32_t k) {
  WeldEntry e{};
  e.entry = k;
  e.set = entry_int(command_weld, k, 1);
  e.type = entry_int(command_weld, k, 2);
  e.part = entry_int(command_weld, k, 3);
  e.count = entry_int(command_weld, k, 4);
  e.ref1 = entry_int(command_weld, k, 5);
  e.ref2 = entry_int(command_weld, k, 6);
  e.corner1 = entry_int(command_weld, k, 7);
  e.corner2 = entry_int(command_weld, k, 8);
  e.throat = entry_real(command_weld, k, 1);
  e.offset = entry_real(command_weld, k, 2);
  return e;
}

}  // namespace

void generate_welds() {
  const int32_t entries = entries_of(command_weld);
  std::vector<WeldEntry> welds;
  for (int32_t k = 1; k <= entries; ++k) {
    WeldEntry e = read_weld(k);
    if (e.ref1 != 0) e.ref1 = node_u2i(e.ref1, command_weld);
    if (e.ref2 != 0) e.ref2 = node_u2i(e.ref2, command_weld);
    if (e.type < 1 || e.type > 3) input_error(command_weld, k, 1, 2, message_weld_type, 1);
    if (e.type == 3 && e.offset == 0.0) input_error(command_weld, k, 1, 6, message_one_quad_offset, 1);
    if (e.type != 3 && e.offset != 0.0) input_error(command_weld, k, 1, 6, message_offset_type, 1);
    welds.push_back(e);
  }
  const std::string path = output_file_names.folder + "weld.k";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) report_run_time_failure("Error: the weld deck " + path + " cannot be written");
  // Numbering continues after the highest user numbers of the model, so generated nodes and
  // elements do not collide with existing ones.
  int64_t next_node = max_node_uid, next_element = max_element_uid;
  for (const WeldEntry& e : welds) WeldPath(e, out, next_node, next_element).build();
  std::fprintf(out, "*END\n");
  // The error flag must be read while the stream is open. Buffered data may fail to reach the disk
  // only on closing, so the result of fclose is tested too.
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written)
    report_run_time_failure("Error: the weld deck " + path + " cannot be written");
  const std::string done = "*** Termination after weld generation ***";
  write_screen_lines(std::vector<std::string>{"", done, ""}, true);
  // Weld generation is a run of its own: the program ends here with a success code and does not
  // return to the caller.
  exit_program(0);
}
