/*
 * Measures the force and moment carried through a plane or a patch of faces and writes one row per
 * section at a history output time. A section either samples stresses at integration points of the
 * elements its plane cuts, or sums nodal forces of the hexahedra on one side of a patch of
 * interior faces. Set-up runs the same search twice: pass 1 counts, pass 2 stores at the positions
 * the counts give, so pass 2 must come second and see the same mesh. The row writer works only
 * from the ranges, axes and point area left in the section records.
 */
#include "output/output_sections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "elements/element_nodal_forces.h"
#include "input/usage.h"
#include "report/entity_label.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/nearest_face.h"
#include "model/setup_support.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "numerics/coordinate_systems.h"
#include "state/mesh_counts.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

constexpr int32_t section_unit = 139;
constexpr int32_t section_file_entry = 64;
constexpr int32_t title_width = 160;
// Cells along each side of the map that tells which parts of the bounding rectangle lie under an
// element.
constexpr int32_t coverage = 20;
// Grid sweeps in search of the target number of sampling points.
constexpr int32_t max_sweeps = 40;

// Sections and words both count from 1: word 3 of section 2 lies one record width plus 2 behind
// the start of the array.
int64_t idata(int32_t s, int32_t n) { return ip_section_idata + section_record_width * int64_t{s - 1} + n - 1; }
int64_t rdata(int32_t s, int32_t n) { return ip_section_rdata + section_record_width * int64_t{s - 1} + n - 1; }

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross3(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
// Unit vector along v; a zero vector stays zero.
void normalised(double v[3]) {
  const double length = std::sqrt(dot3(v, v));
  if (length > 0.0)
    for (int k = 0; k < 3; ++k) v[k] /= length;
}

const double* node_x(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }

// Reports a set-up error on the screen and in the error records, then ends the run with exit code
// 1; callers rely on it not returning.
[[noreturn]] void stop_section(int32_t s, int32_t id, const std::string& what) {
  const std::string name = "OUTPUT_SECTION";
  const std::string message = "Output section " + std::to_string(id) + ": " + what;
  write_screen_lines(std::vector<std::string>{"", "Error in command *" + name, message, ""}, true);
  set_error_context(command_output_section, s, 1, 1);
  append_input_error_record(command_output_section, message);
  exit_program(1);
}

void write_text(std::FILE* file, const std::string& line) { write_output_line(file, line); }

// The plane passes through the origin; e[0] and e[1] span it and e[2] is its normal. The
// projections below take the three axes as orthogonal unit vectors.
struct Frame {
  double origin[3] = {};
  double e[3][3] = {};
};

struct SectionElement {
  int32_t element;
  int32_t family;
};

bool is_hexahedron(int32_t f) { return f == family_hexl || f == family_hexq || f == family_hexc; }
bool is_tetrahedron(int32_t f) { return f == family_tetl || f == family_tetq || f == family_tetc; }

int32_t user_id_of(int32_t e, int32_t f) { return ELEMENT_I2U(&e, &f); }
// Element marks are kept by element map slot (slots follow the user IDs).
int32_t slot_of(int32_t e, int32_t f) { return static_cast<int32_t>(element_slot(user_id_of(e, f))); }

// Steps S2-S4: the cut elements of the selection, limited to the connected
// group around the origin when the section has a radius.
std::vector<SectionElement> cut_elements(int32_t s, int32_t id, int32_t type, int32_t entity, double radius,
                                         const Frame& frame, std::vector<int8_t>& marks) {
  for (int32_t f = 1; f <= 9; ++f) {
    if (element_count[f] <= 0) continue;
    std::vector<int32_t> selected(static_cast<size_t>(element_count[f]), 0);
    select_entity_elements(type, entity, f, selected, command_output_section);
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (selected[static_cast<size_t>(e - 1)] != 1) continue;
      int32_t nodes[max_element_nodes] = {};
      ELEMENT_NODES(&e, &f, nodes);
      // A node exactly on the plane sets both flags, so an element that only touches the plane
      // counts as cut. Where the plane runs along a layer of element faces, the elements on both
      // sides are therefore taken.
      bool above = false, below = false, dropped = false;
      for (int32_t k = 0; k < nodes_per_element[f]; ++k) {
        const double* x = node_x(nodes[k]);
        const double r[3] = {x[0] - frame.origin[0], x[1] - frame.origin[1], x[2] - frame.origin[2]};
        const double d = dot3(r, frame.e[2]);
        above = above || d >= 0.0;
        below = below || d <= 0.0;
        // r.r - d d is the squared distance from the normal through the origin: for r = (3, 4, 12)
        // and a normal along z it is 169 - 144 = 25, a distance of 5. Rounding may push it just
        // below zero, which the max keeps out of the square root.
        if (radius != 0.0 && k == nodes_per_element[f] - 1)
          dropped = std::sqrt(std::max(0.0, dot3(r, r) - d * d)) > radius;
      }
      // Mark 1 means cut, mark 2 means cut and kept; only the elements with mark 2 reach the list.
      if (above && below && !dropped) marks[static_cast<size_t>(slot_of(e, f))] = 1;
    }
  }
  const int64_t top = static_cast<int64_t>(marks.size()) - 1;
  // Without a radius the cut elements need not be connected, so separate bodies crossed by the
  // plane all belong to the section.
  if (radius == 0.0) {
    for (int8_t& m : marks)
      if (m == 1) m = 2;
  } else {
    // The group grows from the element whose integration point lies nearest to the origin. Slots
    // count from 1, so a start of 0 means that nothing was cut.
    int64_t start = 0;
    double best = 1e20;
    for (int64_t u = 1; u <= top; ++u) {
      if (marks[static_cast<size_t>(u)] != 1) continue;
      int32_t e = 0, f = 0;
      element_at_slot(u, e, f);
      for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
        double x[3];
        IP_COORD(&e, &f, &ip, x);
        const double r[3] = {x[0] - frame.origin[0], x[1] - frame.origin[1], x[2] - frame.origin[2]};
        const double d = std::sqrt(dot3(r, r));
        if (d < best) {
          best = d;
          start = u;
        }
      }
    }
    if (start == 0) stop_section(s, id, "no element of the selection is cut by the plane");
    // An element gets mark 2 as it enters the front, before its neighbours are visited. That keeps
    // it from entering twice and lets the search end.
    marks[static_cast<size_t>(start)] = 2;
    std::vector<int32_t> front{static_cast<int32_t>(start)}, next;
    std::vector<int32_t> neighbours(2 * element_neighbor_list_capacity);
    while (!front.empty()) {
      next.clear();
      for (const int32_t u : front) {
        int32_t e = 0, f = 0, count = 0;
        element_at_slot(u, e, f);
        ELEMENT_NEIGHBOR_LIST(&e, &f, neighbours.data(), &count);
        for (int32_t k = 0; k < count; ++k) {
          // Neighbours come as (element, family) pairs. The slot is checked against the range of
          // the marks before it is used as an index, and mark 1 confines the growth to cut
          // elements.
          const int32_t v = slot_of(neighbours[2 * k], neighbours[2 * k + 1]);
          if (v > 0 && v <= top && marks[static_cast<size_t>(v)] == 1) {
            marks[static_cast<size_t>(v)] = 2;
            next.push_back(v);
          }
        }
      }
      std::swap(front, next);
    }
  }
  // The list is in slot order, not in the order of the search. The order matters: a grid point on
  // the border of two elements goes to the one listed first, in both passes alike.
  std::vector<SectionElement> list;
  for (int64_t u = 1; u <= top; ++u) {
    if (marks[static_cast<size_t>(u)] != 2) continue;
    int32_t e = 0, f = 0;
    element_at_slot(u, e, f);
    list.push_back({e, f});
  }
  return list;
}

// The bounds start inverted, so the first node taken in sets all four of them.
struct Rectangle {
  double a0 = 1e20, a1 = -1e20, b0 = 1e20, b1 = -1e20;
};

// Coordinates of the projection of x onto the plane, measured from the origin along the first two
// axes; the distance from the plane is dropped.
void in_plane(const double* x, const Frame& frame, double& a, double& b) {
  const double r[3] = {x[0] - frame.origin[0], x[1] - frame.origin[1], x[2] - frame.origin[2]};
  a = dot3(r, frame.e[0]);
  b = dot3(r, frame.e[1]);
}

int32_t cell_of(double v, double lo, double hi) {
  return std::min(static_cast<int32_t>(std::floor(coverage * (v - lo) / (hi - lo))) + 1, coverage);
}

// Tests local coordinates: a hexahedron spans -1 to 1 in three of them, a tetrahedron 0 to 1 in
// four. The borders count as inside, so a point on a shared face may pass for both neighbours.
bool contains(int32_t f, const double local[4]) {
  if (is_hexahedron(f)) return std::max({std::fabs(local[0]), std::fabs(local[1]), std::fabs(local[2])}) <= 1.0;
  if (is_tetrahedron(f)) {
    for (int k = 0; k < 4; ++k)
      if (!(local[k] >= 0.0 && local[k] <= 1.0)) return false;
    return true;
  }
  return false;  // prisms never hold a sampling point
}

// Points found, with the whole spacings that fit along the two sides; the caller needs these to
// work out the area that one point stands for.
struct Sweep {
  int32_t points = 0;
  int32_t na = 0, nb = 0;
};

// One grid sweep with spacing h: counts (and in pass 2 stores from record
// first on) the grid points that a section element holds.
Sweep grid_sweep(const std::vector<SectionElement>& list, const Rectangle& rect, const Frame& frame,
                 const std::vector<char>& covered, double h, int32_t pass, int32_t first) {
  Sweep sweep;
  const double la = rect.a1 - rect.a0, lb = rect.b1 - rect.b0;
  // A side of 10 with h = 3 gives na = 3 and five positions, 0, 2.5, 5, 7.5 and 10: na + 1 equal
  // intervals, each no longer than h, with points on both edges.
  sweep.na = static_cast<int32_t>(std::floor(la / h));
  sweep.nb = static_cast<int32_t>(std::floor(lb / h));
  for (int32_t p = 0; p <= sweep.na + 1; ++p) {
    const double a = rect.a0 + static_cast<float>(p) / static_cast<float>(sweep.na + 1) * la;
    for (int32_t q = 0; q <= sweep.nb + 1; ++q) {
      const double b = rect.b0 + static_cast<float>(q) / static_cast<float>(sweep.nb + 1) * lb;
      const int32_t i = cell_of(a, rect.a0, rect.a1), j = cell_of(b, rect.b0, rect.b1);
      // A cell that no element's rectangle touches cannot hold a point, which saves the costly
      // search through the elements.
      if (!covered[static_cast<size_t>((i - 1) * coverage + (j - 1))]) continue;
      double x[3];
      // Back from plane coordinates to a global position.
      for (int k = 0; k < 3; ++k) x[k] = frame.origin[k] + a * frame.e[0][k] + b * frame.e[1][k];
      for (const SectionElement& el : list) {
        if (!is_hexahedron(el.family) && !is_tetrahedron(el.family)) continue;
        double local[4] = {};
        locate_in_element(x, el.element, el.family, local);
        if (!contains(el.family, local)) continue;
        // The sample takes its stress from the nearest integration point of the element, not from
        // an interpolation at the grid point. Squared distances are enough for the comparison.
        int32_t e = el.element, f = el.family, best_ip = 1;
        double best = 1e20;
        for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
          double y[3];
          IP_COORD(&e, &f, &ip, y);
          const double d = (y[0] - x[0]) * (y[0] - x[0]) + (y[1] - x[1]) * (y[1] - x[1]) + (y[2] - x[2]) * (y[2] - x[2]);
          if (d < best) {
            best = d;
            best_ip = ip;
          }
        }
        sweep.points += 1;
        if (pass == 2) {
          // points has already been raised, so the first hit goes to record first, which counts
          // from 1. The four words are element, family, integration point and multiplicity.
          const int64_t at = ip_section_ip + 4 * int64_t{first + sweep.points - 2};
          ia[at] = e;
          ia[at + 1] = f;
          ia[at + 2] = best_ip;
          ia[at + 3] = 1;
        }
        // The first element that holds the point takes it; going on would count a point on a
        // shared face twice.
        break;
      }
    }
  }
  return sweep;
}

// Pass 2: equal integration points become one record with their count,
// the kept records first; returns how many are kept.
int32_t merge_samples(int32_t first, int32_t count) {
  // Start of the section's record r, with both first and r counting from 1.
  auto rec = [first](int32_t r) { return ip_section_ip + 4 * int64_t{first + r - 2}; };
  for (int32_t r = 1; r <= count; ++r) {
    // A multiplicity of 0 marks a record already merged into an earlier one. For points A, B, A, A
    // the multiplicities become 3, 1, 0, 0, and two records are kept.
    if (ia[rec(r) + 3] == 0) continue;
    for (int32_t t = r + 1; t <= count; ++t) {
      if (ia[rec(t) + 3] != 0 && ia[rec(t)] == ia[rec(r)] && ia[rec(t) + 1] == ia[rec(r) + 1] &&
          ia[rec(t) + 2] == ia[rec(r) + 2]) {
        ia[rec(r) + 3] += 1;
        ia[rec(t) + 3] = 0;
      }
    }
  }
  int32_t kept = 0;
  for (int32_t r = 1; r <= count; ++r) {
    if (ia[rec(r) + 3] == 0) continue;
    kept += 1;
    // kept never exceeds r, so moving a record forward cannot overwrite one that is still to be
    // read.
    if (kept != r)
      for (int k = 0; k < 4; ++k) ia[rec(kept) + k] = ia[rec(r) + k];
  }
  // The cleared tail matters: section_row ends its loop at the first record with multiplicity 0.
  for (int32_t r = kept + 1; r <= count; ++r)
    for (int k = 0; k < 4; ++k) ia[rec(r) + k] = 0;
  return kept;
}

// Normal (unit), area and centre of a face from its corners: the face
// geometry of the run keeps them for the exterior faces only, and sections
// lie on interior faces.
struct FaceShape {
  double normal[3] = {};
  double area = 0.0;
  double centre[3] = {};
};

FaceShape face_shape(int32_t face) {
  FaceShape shape;
  const int64_t record = face_record(face);
  // A zero fourth corner marks a triangle.
  const bool quad = ia[record + 3] != 0;
  const double* p[4] = {node_x(ia[record]), node_x(ia[record + 1]), node_x(ia[record + 2]),
                        quad ? node_x(ia[record + 3]) : nullptr};
  double d1[3], d2[3];
  for (int k = 0; k < 3; ++k) {
    // Half the cross product of the diagonals gives the area of a quadrilateral. For the unit
    // square they are (1, 1) and (-1, 1), the product is 2 and the area 1. The direction of the
    // normal follows the corner order.
    d1[k] = p[2][k] - p[0][k];
    d2[k] = quad ? p[3][k] - p[1][k] : p[2][k] - p[1][k];
    shape.centre[k] = quad ? 0.25 * (p[0][k] + p[1][k] + p[2][k] + p[3][k]) : (p[0][k] + p[1][k] + p[2][k]) / 3.0;
  }
  // A triangle uses two edges from its first corner instead, so the same factor of one half holds.
  if (!quad)
    for (int k = 0; k < 3; ++k) d1[k] = p[1][k] - p[0][k], d2[k] = p[2][k] - p[0][k];
  cross3(d1, d2, shape.normal);
  shape.area = 0.5 * std::sqrt(dot3(shape.normal, shape.normal));
  normalised(shape.normal);
  return shape;
}

// For a unit axis this is the cosine of the angle between it and the face normal; its sign depends
// on the corner order of the face. A face without area gives 0.
double face_normal_along(int32_t face, const double axis[3]) { return dot3(face_shape(face).normal, axis); }

// Steps S1-S11 of a sampling section; returns the distinct points (pass 2).
int32_t sampling_section(int32_t s, int32_t id, int32_t target, const std::vector<SectionElement>& list,
                         const Frame& frame, int32_t pass, SectionCounts& counts) {
  // Besides opening the range, a value other than 0 here tells section_row that the section is a
  // sampling one.
  ia[idata(s, section_iword::first_sample)] = counts.samples + 1;
  if (list.empty()) stop_section(s, id, "no element of the selection is cut by the plane");
  // The rectangle bounds the projections of whole elements, nodes off the plane included, so it is
  // usually larger than the cut itself.
  Rectangle rect;
  for (const SectionElement& el : list) {
    int32_t nodes[max_element_nodes] = {};
    int32_t e = el.element, f = el.family;
    ELEMENT_NODES(&e, &f, nodes);
    for (int32_t k = 0; k < nodes_per_element[f]; ++k) {
      double a, b;
      in_plane(node_x(nodes[k]), frame, a, b);
      rect.a0 = std::min(rect.a0, a), rect.a1 = std::max(rect.a1, a);
      rect.b0 = std::min(rect.b0, b), rect.b1 = std::max(rect.b1, b);
    }
  }
  const double area = (rect.a1 - rect.a0) * (rect.b1 - rect.b0);
  // The negated test also catches a result that is not a number. Both side lengths are divisors in
  // the cell computations below, so neither may be zero.
  if (!(area > 0.0)) stop_section(s, id, "the cut elements span no area in the plane");
  // Coarse map of 20 by 20 cells, in which each element marks the cells that its own projected
  // rectangle touches.
  std::vector<char> covered(coverage * coverage, 0);
  for (const SectionElement& el : list) {
    int32_t nodes[max_element_nodes] = {};
    int32_t e = el.element, f = el.family;
    ELEMENT_NODES(&e, &f, nodes);
    Rectangle own;
    for (int32_t k = 0; k < nodes_per_element[f]; ++k) {
      double a, b;
      in_plane(node_x(nodes[k]), frame, a, b);
      own.a0 = std::min(own.a0, a), own.a1 = std::max(own.a1, a);
      own.b0 = std::min(own.b0, b), own.b1 = std::max(own.b1, b);
    }
    // In a rectangle from 0 to 10, an element from 2.2 to 3.6 starts in cell floor(4.4) + 1 = 5
    // and ends in cell floor(7.2) + 1 = 8.
    const int32_t i0 = static_cast<int32_t>(std::floor(coverage * (own.a0 - rect.a0) / (rect.a1 - rect.a0))) + 1;
    const int32_t j0 = static_cast<int32_t>(std::floor(coverage * (own.b0 - rect.b0) / (rect.b1 - rect.b0))) + 1;
    const int32_t i1 = cell_of(own.a1, rect.a0, rect.a1), j1 = cell_of(own.b1, rect.b0, rect.b1);
    for (int32_t i = std::max(i0, 1); i <= i1; ++i)
      for (int32_t j = std::max(j0, 1); j <= j1; ++j) covered[static_cast<size_t>((i - 1) * coverage + (j - 1))] = 1;
  }
  int32_t k = 0, na = 0, nb = 0;
  if (target >= 0) {
    // Pass 1 starts from the spacing that would put target points on the full rectangle: an area
    // of 4 and 10000 points give 0.02. Pass 2 reads back the spacing pass 1 ended with, so it
    // finds the same points and fills just the room counted for them.
    double h = pass == 1 ? std::sqrt(area / target) : ra[rdata(s, section_rword::grid_spacing)];
    for (int32_t sweep_number = 1;; ++sweep_number) {
      const Sweep sweep = grid_sweep(list, rect, frame, covered, h, pass, counts.samples + 1);
      k = sweep.points, na = sweep.na, nb = sweep.nb;
      ra[rdata(s, section_rword::grid_spacing)] = h;
      if (pass == 2 || k >= target) break;
      // No grid point, or too few, after many refinements, or a grid far
      // beyond the target: the section's elements cannot hold sampling
      // points (prisms, say).
      const double next_points = (sweep.na + 2.0) * (sweep.nb + 2.0);
      // For a target of 10000 the search gives up once the grid has more than 1,100,000 points.
      if (sweep_number >= max_sweeps || next_points > 100.0 * target + 1e5)
        stop_section(s, id, "its elements hold only " + std::to_string(k) + " of the " + std::to_string(target) +
                                " sampling points asked for");
      // The number of points grows with 1 / h squared, so the root of k / target is the factor
      // that should reach the target, and 0.9 adds a margin. With 2500 of 10000 points h shrinks
      // to 0.45 of itself; with none, the lower bound of 0.2 gives 0.18 instead of a zero spacing.
      h = h * 0.9 * std::max(0.2, std::sqrt(static_cast<double>(static_cast<float>(k) / static_cast<float>(target))));
    }
  }
  // Merging lowers only the number reported. The range still spans all k records, as counted in
  // pass 1, so the next section starts at the same position in both passes.
  const int32_t distinct = pass == 2 ? merge_samples(counts.samples + 1, k) : k;
  counts.samples += k;
  ia[idata(s, section_iword::last_sample)] = counts.samples;
  for (int c = 0; c < 3; ++c) {
    ra[rdata(s, section_rword::e1 + c)] = frame.e[0][c];
    ra[rdata(s, section_rword::e2 + c)] = frame.e[1][c];
    ra[rdata(s, section_rword::e3 + c)] = frame.e[2][c];
  }
  // Area of one grid interval in the plane as set up: sides of 10 and 5 with na = 3 and nb = 1
  // give 50 / (4 x 2) = 6.25, the square of the 2.5 spacing.
  ra[rdata(s, section_rword::point_area)] = area / ((na + 1.0) * (nb + 1.0));
  return distinct;
}

// Steps F1-F5 of a face section.
void face_section(int32_t s, int32_t id, const Frame& frame, int32_t pass, SectionCounts& counts,
                  std::vector<int8_t>& element_marks) {
  // The seed is the interior face nearest to the origin among those whose normal lies within about
  // 37 degrees of the third axis, a cosine of 0.8. Either direction of the normal will do, since
  // it depends on the corner order.
  int32_t seed = 0;
  double best = 1e20;
  for (int32_t face = 1; face <= n_faces; ++face) {
    if (ia[ip_face_ext + face - 1] != 0 || std::fabs(face_normal_along(face, frame.e[2])) < 0.8) continue;
    double d = 1e20;
    if (!face_point_distance(face, frame.origin, d)) continue;
    if (d < best) {
      best = d;
      seed = face;
    }
  }
  if (seed == 0) stop_section(s, id, "no interior face lies nearly normal to the third axis of its coordinate system");
  // Marks are indexed directly by face and node number, which count from 1, so entry 0 stays
  // unused.
  std::vector<char> face_marks(static_cast<size_t>(n_faces) + 1, 0), node_marks(static_cast<size_t>(n_nodes) + 1, 0);
  face_marks[static_cast<size_t>(seed)] = 1;
  std::vector<int32_t> front{seed}, next, around(4096);
  while (!front.empty()) {
    next.clear();
    for (const int32_t face : front) {
      int32_t nodes[max_face_nodes] = {};
      // The nodes of the patch are marked for the force sum, while the patch itself spreads
      // through the first four nodes of a face only.
      face_nodes(face, nodes);
      for (const int32_t node : nodes)
        if (node != 0) node_marks[static_cast<size_t>(node)] = 1;
      for (int k = 0; k < 4 && nodes[k] != 0; ++k) {
        int32_t count = 0;
        node_faces(nodes[k], around.data(), count);
        for (int32_t c = 0; c < count; ++c) {
          const int32_t other = around[static_cast<size_t>(c)];
          // The patch grows over interior faces only: an exterior face has
          // no element on its far side.
          if (face_marks[static_cast<size_t>(other)] != 0 || ia[ip_face_ext + other - 1] != 0 ||
              !(std::fabs(face_normal_along(other, frame.e[2])) > 0.8))
            continue;
          // Marked before it is queued, so a face reached through several nodes enters the front
          // once.
          face_marks[static_cast<size_t>(other)] = 1;
          next.push_back(other);
        }
      }
    }
    std::swap(front, next);
  }
  for (int32_t face = 1; face <= n_faces; ++face) {
    if (face_marks[static_cast<size_t>(face)] == 0) continue;
    // A face has two element entries, and the sign of its normal along the third axis picks
    // between them, so that the elements come from one side of the patch whatever the corner
    // order. Forces from both sides would largely cancel at the shared nodes.
    const int32_t p = ia[ip_face_2 + face - 1] + (face_normal_along(face, frame.e[2]) > 0.0 ? 0 : 1);
    const int32_t e = ia[ip_face_3 + 2 * int64_t{p - 1}], f = ia[ip_face_3 + 2 * int64_t{p - 1} + 1];
    // Only hexahedra have nodal forces for the sums: other elements would
    // silently add nothing.
    if (!is_hexahedron(f))
      stop_section(s, id, "element " + std::to_string(user_id_of(e, f)) +
                              " on the side of the face patch is no hexahedron, whose nodal forces the sum needs");
    // Marking by slot stores an element once even when several of its faces belong to the patch.
    element_marks[static_cast<size_t>(slot_of(e, f))] = 1;
  }
  // Ranges count from 1 and include their last entry; each starts right behind the previous
  // section's, so the sections share one array per kind.
  ia[idata(s, section_iword::first_node)] = counts.nodes + 1;
  ia[idata(s, section_iword::first_element)] = counts.elements + 1;
  ia[idata(s, section_iword::first_face)] = counts.faces + 1;
  for (int32_t face = 1; face <= n_faces; ++face) {
    if (face_marks[static_cast<size_t>(face)] == 0) continue;
    counts.faces += 1;
    // Pass 1 only moves the counters, since the lists have no room until it has returned the
    // totals. The section records are written in both passes and so need theirs before pass 1.
    if (pass == 2) ia[ip_section_face + counts.faces - 1] = face;
  }
  for (int32_t node = 1; node <= n_nodes; ++node) {
    if (node_marks[static_cast<size_t>(node)] == 0) continue;
    counts.nodes += 1;
    if (pass == 2) ia[ip_section_node + counts.nodes - 1] = node;
  }
  for (size_t u = 1; u < element_marks.size(); ++u) {
    if (element_marks[u] != 1) continue;
    counts.elements += 1;
    if (pass != 2) continue;
    int32_t e = 0, f = 0;
    element_at_slot(static_cast<int64_t>(u), e, f);
    ia[ip_section_element + 2 * int64_t{counts.elements - 1}] = e;
    ia[ip_section_element + 2 * int64_t{counts.elements - 1} + 1] = f;
  }
  ia[idata(s, section_iword::last_node)] = counts.nodes;
  ia[idata(s, section_iword::last_element)] = counts.elements;
  ia[idata(s, section_iword::last_face)] = counts.faces;
  // The third axis is read again for each row as the normal of a face section.
  for (int c = 0; c < 3; ++c) {
    ra[rdata(s, section_rword::e1 + c)] = frame.e[0][c];
    ra[rdata(s, section_rword::e2 + c)] = frame.e[1][c];
    ra[rdata(s, section_rword::e3 + c)] = frame.e[2][c];
  }
}

}  // namespace

SectionCounts init_output_sections(int32_t pass) {
  // Counting starts anew in each pass, so pass 2 arrives at the positions that pass 1 counted.
  SectionCounts counts;
  if (pass == 1) {
    report_int("[ OUTPUT SECTION ]", 0, 18, 0);
    report_blank_line();
  }
  std::FILE* file = nullptr;
  for (int32_t s = 1; s <= n_output_sections; ++s) {
    // Fresh marks for each section, so one section's elements cannot leak into the next; entry 0
    // is unused because slots count from 1.
    std::vector<int8_t> marks(static_cast<size_t>(element_map_slots()) + 1, 0);
    const int32_t id = entry_int(command_output_section, s, 1);
    const int32_t type = entry_int(command_output_section, s, 2);
    const int32_t entity = entry_int(command_output_section, s, 3);
    const int32_t csys_id = entry_int(command_output_section, s, 4);
    const int32_t n = entry_int(command_output_section, s, 5);
    const double radius = entry_real(command_output_section, s, 1);
    // A count of 0 asks for the default of 10000 sampling points, and -1 selects a face section,
    // carried on as a target of 0.
    const int32_t target = n == 0 ? 10000 : n == -1 ? 0 : n;
    ia[idata(s, section_iword::id)] = id;
    Frame frame;
    int32_t csys_type = 0;
    double origin_velocity[3];
    set_error_context(command_output_section, s, 1, 4);
    get_coordinate_system(csys_id, 1, command_output_section, csys_type, frame.origin, frame.e[0], frame.e[1], frame.e[2],
                          origin_velocity);
    const std::string_view raw_title = entry_text(command_output_section, s, 1, title_width);
    int32_t has_title = 0;
    const std::string title = title_or_default(raw_title, title_width, has_title);
    const std::string label = entity_label(title, id);
    // The file is opened once, at the first section of pass 1, and stays open for the rows of the
    // run. Pass 2 must not open it again, as mode "w" would empty it.
    if (pass == 1 && output_enabled == 1) {
      if (s == 1) {
        if (!open_output_unit(section_unit, output_file_path(section_file_entry), "w"))
          report_run_time_failure("Cannot create the file " + output_file_path(section_file_entry));
        const std::string rule = "#" + std::string(102, '-') + "|--------|";
        file = output_units[section_unit].file;
        write_text(file, rule);
        write_text(file, "#" + std::string(48, ' ') + "title" + std::string(49, ' ') + "|   id   |");
        write_text(file, rule);
      }
      // The label is cut to 100 characters and padded to the same width, which keeps the ID in its
      // column.
      write_text(output_units[section_unit].file,
                 "#%" + pad_right(std::string_view(label).substr(0, 100), 100) + pad_left(integer_text(id, 10), 10));
    }
    int32_t distinct = 0;
    if (target != 0) {
      const std::vector<SectionElement> list = cut_elements(s, id, type, entity, radius, frame, marks);
      distinct = sampling_section(s, id, target, list, frame, pass, counts);
    } else {
      face_section(s, id, frame, pass, counts, marks);
    }
    if (pass == 2) {
      report_int("  SECTION ID                  ", id, 30, 10);
      report_text("  TITLE                       ", title, 30);
      report_text("  Entity type                 ", entity_type_name(type), 30);
      report_int("  Entity ID                   ", entity == -100 ? 0 : entity, 30, 10);
      report_int("  Coordinate system ID        ", csys_id, 30, 10);
      if (target != 0)
        report_int("  Number of sampling points   ", distinct, 30, 10);
      else
        report_int(
            "  Number of faces             ",
            ia[idata(s, section_iword::last_face)] - ia[idata(s, section_iword::first_face)] + 1,
            30, 10);
      report_blank_line();
    }
  }
  return counts;
}

// Fills forces with three components per element node, in the element's node order. Returns false
// for a family without such forces and leaves the array as it was, so the caller must skip the
// element.
bool element_section_forces(int32_t element, int32_t family, double* forces) {
  switch (family) {
    case family_hexl: hexl_element_forces(element, forces); return true;
    case family_hexq: hexq_element_forces(element, forces); return true;
    case family_hexc: hexc_element_forces(element, forces); return true;
    default: return false;
  }
}

// Builds the row from the current state. The resultants are first summed in global components and
// only at the end resolved along the section's own axes.
std::string section_row(int32_t s) {
  double force[3] = {}, moment[3] = {}, centre[3] = {}, x_axis[3] = {}, z_axis[3] = {};
  double area = 0.0;
  const double e1[3] = {ra[rdata(s, section_rword::e1)], ra[rdata(s, section_rword::e1 + 1)],
                        ra[rdata(s, section_rword::e1 + 2)]};
  const double e2[3] = {ra[rdata(s, section_rword::e2)], ra[rdata(s, section_rword::e2 + 1)],
                        ra[rdata(s, section_rword::e2 + 2)]};
  if (ia[idata(s, section_iword::first_sample)] != 0) {
    const double point_area = ra[rdata(s, section_rword::point_area)];
    double m0[3] = {}, first_moment[3] = {};
    for (int32_t r = ia[idata(s, section_iword::first_sample)];
         r <= ia[idata(s, section_iword::last_sample)]; ++r) {
      const int64_t at = ip_section_ip + 4 * int64_t{r - 1};
      int32_t e = ia[at], f = ia[at + 1], ip = ia[at + 2];
      const int32_t multiplicity = ia[at + 3];
      // Merged records lie at the front of the range, so the first empty one ends the section.
      if (multiplicity == 0) break;
      double sigma[6], fd[9], x[3];
      element_ip_stress_rotated(e, f, ip, sigma);
      element_ip_deformation_gradient(e, f, ip, fd);
      IP_COORD(&e, &f, &ip, x);
      // The deformation gradient, stored by columns, carries the two plane axes along with the
      // material, so the section turns and stretches with the elements it was sampled in.
      double a[3], b[3], c[3];
      for (int i = 0; i < 3; ++i) {
        a[i] = fd[i] * e1[0] + fd[i + 3] * e1[1] + fd[i + 6] * e1[2];
        b[i] = fd[i] * e2[0] + fd[i + 3] * e2[1] + fd[i + 6] * e2[2];
      }
      cross3(a, b, c);
      // The length of a x b is the ratio of deformed to initial area, and its direction is the
      // current normal. A stretch of 1.2 along the first axis alone gives 1.2.
      const double jac = std::sqrt(dot3(c, c));
      double n[3] = {0.0, 0.0, 0.0};
      if (jac > 0.0)
        for (int i = 0; i < 3; ++i) n[i] = c[i] / jac;
      // With a ratio of 1.2, a point area of 2.5 and three merged grid points the record stands
      // for an area of 9.
      const double da = jac * point_area * multiplicity;
      // Traction on the cut, stress times normal. The stress components are ordered xx, yy, zz,
      // xy, yz, zx.
      const double t[3] = {sigma[0] * n[0] + sigma[3] * n[1] + sigma[5] * n[2],
                           sigma[3] * n[0] + sigma[1] * n[1] + sigma[4] * n[2],
                           sigma[5] * n[0] + sigma[4] * n[1] + sigma[2] * n[2]};
      double f_point[3], xf[3];
      for (int i = 0; i < 3; ++i) f_point[i] = t[i] * da;
      // Moments are taken about the global origin at first, because the centre is known only after
      // the loop.
      cross3(x, f_point, xf);
      for (int i = 0; i < 3; ++i) {
        force[i] += f_point[i];
        m0[i] += xf[i];
        first_moment[i] += x[i] * da;
        // Axes are averaged with the area as weight; the sums are brought to unit length after
        // both branches.
        x_axis[i] += a[i] * da;
        z_axis[i] += n[i] * da;
      }
      area += da;
    }
    // A section without area has its centre at the origin of the global
    // system rather than 0/0.
    if (area > 0.0)
      for (int i = 0; i < 3; ++i) centre[i] = first_moment[i] / area;
    // Shifts the moment to the centre. A force (0, 0, 10) at (2, 0, 0) has the moment (0, -20, 0)
    // about the origin; with the centre at that point the shift takes off the same vector and
    // leaves zero.
    double cf[3];
    cross3(centre, force, cf);
    for (int i = 0; i < 3; ++i) moment[i] = m0[i] - cf[i];
  } else {
    // Area and centre come from the current node positions, and before the forces, so the moment
    // can be taken about the centre directly.
    double weighted[3] = {};
    for (int32_t r = ia[idata(s, section_iword::first_face)];
         r <= ia[idata(s, section_iword::last_face)]; ++r) {
      const FaceShape shape = face_shape(ia[ip_section_face + r - 1]);
      area += shape.area;
      for (int i = 0; i < 3; ++i) weighted[i] += shape.area * shape.centre[i];
    }
    if (area > 0.0)
      for (int i = 0; i < 3; ++i) centre[i] = weighted[i] / area;
    std::vector<double> forces(3 * max_element_nodes);
    for (int32_t r = ia[idata(s, section_iword::first_element)];
         r <= ia[idata(s, section_iword::last_element)]; ++r) {
      int32_t e = ia[ip_section_element + 2 * int64_t{r - 1}], f = ia[ip_section_element + 2 * int64_t{r - 1} + 1];
      if (!element_section_forces(e, f, forces.data())) continue;
      int32_t nodes[max_element_nodes] = {};
      ELEMENT_NODES(&e, &f, nodes);
      // Only element nodes that belong to the patch contribute; the forces at the element's other
      // nodes are left out.
      for (int32_t q = ia[idata(s, section_iword::first_node)];
           q <= ia[idata(s, section_iword::last_node)]; ++q) {
        const int32_t node = ia[ip_section_node + q - 1];
        for (int32_t k = 0; k < nodes_per_element[f]; ++k) {
          if (nodes[k] != node) continue;
          const double* xk = node_x(node);
          const double arm[3] = {xk[0] - centre[0], xk[1] - centre[1], xk[2] - centre[2]};
          double mk[3];
          cross3(arm, &forces[static_cast<size_t>(3 * k)], mk);
          for (int i = 0; i < 3; ++i) {
            force[i] += forces[static_cast<size_t>(3 * k + i)];
            moment[i] += mk[i];
          }
        }
      }
    }
    // The frame of a face section: the axes of its coordinate system.
    for (int i = 0; i < 3; ++i) {
      // These axes stay as they were set up, unlike those of a sampling section, which follow the
      // material.
      x_axis[i] = e1[i];
      z_axis[i] = ra[rdata(s, section_rword::e3 + i)];
    }
  }
  // Without area the averaged axes of a sampling section are zero and stay zero here, so the row
  // shows zeros rather than a division by zero.
  normalised(x_axis);
  normalised(z_axis);
  double y_axis[3];
  // The second axis completes a right-handed frame. Averaged first and third axes need not be
  // perpendicular, so the product needs scaling of its own.
  cross3(z_axis, x_axis, y_axis);
  normalised(y_axis);
  // Time and section ID come first, followed by 21 values: the size and three components of the
  // force, the same for the moment, the area, the centre and the three axes.
  std::string row = exponent_field(sim_time, 13, 6) +
                    pad_left(integer_text(ia[idata(s, section_iword::id)], 10), 10);
  auto put = [&row](double v) { row += exponent_field(v, 13, 5); };
  put(std::sqrt(dot3(force, force)));
  put(dot3(force, x_axis));
  put(dot3(force, y_axis));
  put(dot3(force, z_axis));
  put(std::sqrt(dot3(moment, moment)));
  put(dot3(moment, x_axis));
  put(dot3(moment, y_axis));
  put(dot3(moment, z_axis));
  put(area);
  for (const double v : centre) put(v);
  for (const double v : x_axis) put(v);
  for (const double v : y_axis) put(v);
  for (const double v : z_axis) put(v);
  return row;
}

void section_output_step() {
  // Writes nothing without sections, before their records have a place in the work arrays, or when
  // the file was never opened, as with output off.
  if (n_output_sections <= 0 || ip_section_idata <= 0) return;
  std::FILE* file = output_units[section_unit].file;
  if (file == nullptr) return;
  for (int32_t s = 1; s <= n_output_sections; ++s) write_text(file, section_row(s));
}
