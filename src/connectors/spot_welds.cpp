/*
 * Ties pairs of opposing faces together at points read from a table, and applies a spring force
 * with softening and failure at each point in every step. init_spot_welds runs twice over the
 * commands: pass 1 checks the input, counts the points that find a face pair and opens the history
 * file, and pass 2 repeats the same search and fills the point records. The counts must agree, so
 * both passes number the points in the same order. From then on the records in ia and ra are the
 * shared state: spot_welds_step reads positions from them, updates damage in place, spreads the
 * forces and sums energies, and add_spot_weld_masses reads them to put the weld mass into a
 * caller's nodal array.
 */
#include "connectors/spot_welds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "connectors/connector_points.h"
#include "connectors/face_projection.h"
#include "connectors/glue_connectors.h"
#include "database/command_codes.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "maths/face_shape.h"
#include "maths/vector_routines.h"
#include "model/geometry/entity_selection.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "numerics/transform_entries.h"
#include "platform/thread_teams.h"
#include "report/attention.h"
#include "report/entity_label.h"
#include "report/exponent_field.h"
#include "report/input_errors.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/energy_terms.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"
#include "state/physics_counts.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

constexpr int32_t spot_weld_unit = 137, spot_weld_entry = 62;
constexpr int32_t warning_unconnected_weld = 23;
// Stands for a failure force entered as 0; weld_point skips damage altogether when either force is
// this large.
constexpr double not_given = 1e20;

// Commands and slots count from 1. Integer slot 1 is the command's ID, and slots 2 and 3 are its
// first and last point, both inclusive.
int32_t& lint(int32_t c, int32_t slot) { return ia[ip_sw_idata + glue_command_words * (c - 1) + slot - 1]; }
// Slots 1 to 8 hold fn, ft, wn, wt, k, mass, radius and h in the order init_spot_welds writes
// them; slot 9 is the dissipated energy summed over the steps.
double& lreal(int32_t c, int32_t slot) { return ra[ip_sw_rdata + glue_command_words * (c - 1) + slot - 1]; }
// Points count from 1 across all commands. Words 0 to 2 are the weld ID and the two faces, 3 and 4
// the two elements, 5 and 6 their families. Word 3 also chooses the attachment: 0 means the weld
// hangs on its faces.
int32_t* wint(int32_t p) { return ia + ip_sw_point_idata + glue_point_words * (p - 1); }
// Words 2 to 5 are the face coordinates of both ends, 6 to 11 the element coordinates, 12 the
// damage, 13 to 15 the midpoint, 16 to 18 the direction and 19 the length at zero force.
double* wreal(int32_t p) { return ra + ip_sw_point_rdata + glue_point_words * (p - 1); }
// The index is widened to 64 bits before the multiplication, so 3 * (f - 1) cannot overflow for a
// large mesh.
const double* face_normal(int32_t f) { return &ra[ip_face_norm + 3 * int64_t{f - 1}]; }

struct NearFace {
  int32_t face;
  double local[3];
};

// x1 and local_f lie on face f, x2 and local_g on face g. place_weld may overwrite x1, x2 and
// length for a pair it then rejects, so the contents count only when it returns true.
struct WeldPlacement {
  int32_t f = 0, g = 0;
  double local_f[3] = {}, local_g[3] = {}, x1[3] = {}, x2[3] = {}, length = 0.0;
};

// The first pair of near faces (F before G) that faces each other, holds the
// point's projections within faces widened by 0.01, is at most tol apart and
// whose midpoint is not a weld placed already.
bool place_weld(const double p[3], const FaceCellGrid& grid, double h, double tol, const std::vector<double>& placed,
                WeldPlacement& w) {
  std::vector<NearFace> near;
  for (const int32_t f : grid.faces_at(p)) {
    NearFace n{f, {}};
    double distance, outside;
    project_point_to_face(p, f, n.local, distance, outside);
    // Written as negated comparisons so that a NaN from the projection also rejects the face.
    if (!(std::abs(distance) < h) || !(outside < 0.01)) continue;
    if (std::max({std::abs(n.local[0]), std::abs(n.local[1]), std::abs(n.local[2])}) > 5.0) continue;
    near.push_back(n);
  }
  // Each pair is tried once, in the order the grid returned the faces, so that order decides which
  // pair wins when several fit.
  for (size_t a = 0; a < near.size(); ++a)
    for (size_t b = a + 1; b < near.size(); ++b) {
      const NearFace& F = near[a];
      const NearFace& G = near[b];
      const double* cf = &ra[ip_face_center + 3 * int64_t{F.face - 1}];
      const double* cg = &ra[ip_face_center + 3 * int64_t{G.face - 1}];
      const double between[3] = {cg[0] - cf[0], cg[1] - cf[1], cg[2] - cf[2]};
      // G's centre must not lie behind F, and the normals must be roughly opposed: for unit
      // normals a product of at most -0.5 means an angle of at least 120 degrees. This rejects
      // neighbouring faces of one surface, whose normals nearly agree.
      if (dot3(between, face_normal(F.face)) < 0.0 || dot3(face_normal(F.face), face_normal(G.face)) > -0.5) continue;
      if (point_in_reference_face(F.local, face_type(F.face), 0.01) == 0 ||
          point_in_reference_face(G.local, face_type(G.face), 0.01) == 0)
        continue;
      face_point_at(F.face, F.local, w.x1);
      face_point_at(G.face, G.local, w.x2);
      const double d[3] = {w.x1[0] - w.x2[0], w.x1[1] - w.x2[1], w.x1[2] - w.x2[2]};
      w.length = std::sqrt(dot3(d, d));
      if (w.length > tol) continue;
      const double mid[3] = {0.5 * (w.x1[0] + w.x2[0]), 0.5 * (w.x1[1] + w.x2[1]), 0.5 * (w.x1[2] + w.x2[2])};
      bool duplicate = false;
      // placed is a flat list of x, y, z triples. Midpoints count as the same weld within 1 % of
      // tol, so tol = 2 rejects a midpoint 0.02 or less from an earlier one.
      for (size_t q = 0; q + 2 < placed.size() && !duplicate; q += 3) {
        const double e[3] = {mid[0] - placed[q], mid[1] - placed[q + 1], mid[2] - placed[q + 2]};
        duplicate = std::sqrt(dot3(e, e)) <= 0.01 * tol;
      }
      if (duplicate) continue;
      w.f = F.face;
      w.g = G.face;
      for (int c = 0; c < 3; ++c) w.local_f[c] = F.local[c], w.local_g[c] = G.local[c];
      return true;
    }
  return false;
}

void list_unconnected(int32_t list_id, int32_t weld_id, const double x[3]) {
  // The heading is written once, before the first unconnected weld of any command; the flag
  // suppresses it afterwards.
  if (warning_flags[warning_unconnected_weld] != 1) {
    const std::string lines[] = {"Unconnected spot welds:", "", "Command ID        ID         X         Y         Z"};
    for (const std::string& line : lines) attention_text(line, "", static_cast<int32_t>(line.size()), 0);
    warning_flags[warning_unconnected_weld] = 1;
  }
  const std::string line = pad_left(integer_text(list_id, 10), 10) + pad_left(integer_text(weld_id, 10), 10) +
                           exponent_field(x[0], 10, 3) + exponent_field(x[1], 10, 3) + exponent_field(x[2], 10, 3);
  attention_text(line, "", static_cast<int32_t>(line.size()), 0);
}

// Fills point p's records for the placement.
void store_weld(int32_t p, int32_t weld_id, const WeldPlacement& w, double gap_low, double gap_high, double mass) {
  int32_t* pi = wint(p);
  double* pr = wreal(p);
  // Clearing the record also sets the damage in word 12 to 0, so each weld starts intact.
  std::fill(pi, pi + glue_point_words, 0);
  std::fill(pr, pr + glue_point_words, 0.0);
  pi[0] = weld_id;
  pi[1] = w.f;
  pi[2] = w.g;
  pr[2] = w.local_f[0];
  pr[3] = w.local_f[1];
  pr[4] = w.local_g[0];
  pr[5] = w.local_g[1];
  double mid[3], n[3], length = 0.0;
  for (int c = 0; c < 3; ++c) {
    mid[c] = 0.5 * (w.x1[c] + w.x2[c]);
    pr[13 + c] = mid[c];
    // The normals oppose each other, so their difference does not cancel and points from F towards
    // G: (0,0,1) minus (0,0,-1) gives (0,0,2), normalised below to (0,0,1).
    n[c] = face_normal(w.f)[c] - face_normal(w.g)[c];
  }
  normalize3(n, length);
  for (int c = 0; c < 3; ++c) pr[16 + c] = n[c];
  // Within the gap limits, both ends are located at the common midpoint inside the solid elements
  // that own the faces, instead of on the faces. Both comparisons are strict, so limits of 0 and 0
  // select no weld.
  if (gap_low < w.length && w.length < gap_high) {
    const int32_t faces[2] = {w.f, w.g};
    for (int e = 0; e < 2; ++e) {
      int32_t element = 0, family = 0;
      face_first_owner(faces[e], element, family);
      if (!is_solid_family(family)) continue;
      double local[4];
      locate_connector_point(mid, element, family, local);
      pi[3 + e] = element;
      pi[5 + e] = family;
      store_element_local(family, local, &pr[6 + 3 * e]);
    }
    // Both ends must use the same kind of attachment, since weld_end and spread_weld_end test word
    // 3 for either end. If one face has no solid owner, both fall back to their faces.
    if (pi[3] == 0 || pi[4] == 0) pi[3] = pi[4] = 0;
  }
  // Ends attached to elements start at one point and so have no initial length; ends on faces
  // start apart, and that distance must not count as stretch.
  pr[19] = pi[3] != 0 ? 0.0 : w.length;
  add_face_mass(w.f, w.local_f, 0.5 * mass);
  add_face_mass(w.g, w.local_g, 0.5 * mass);
}

// ---- per step ---------------------------------------------------------------------

struct WeldResult {
  // Force along the line from G's end to F's end; spot_welds_step applies it with opposite signs
  // to the two ends.
  double force[3];
  double tensile, shear, elastic, dissipated;
  int32_t state;  // 0 failed before, 1 loaded
};

// One end of a weld: the element point, or the face point with the third
// coordinate of a triangle completed.
void weld_end(const int32_t* pi, const double* pr, int e, double x[3]) {
  if (pi[3] != 0) {
    element_point_at(pi[3 + e], pi[5 + e], &pr[6 + 3 * e], x);
    return;
  }
  const double local[3] = {pr[2 + 2 * e], pr[3 + 2 * e], 0.0};
  face_point_at(pi[1 + e], local, x);
}

// Counterpart of weld_end: it must choose the same attachment and coordinates, or the force would
// act at another point than the one whose motion produced it.
void spread_weld_end(const int32_t* pi, const double* pr, int e, const double f[3], double sign) {
  if (pi[3] != 0) {
    spread_on_element(pi[3 + e], pi[5 + e], &pr[6 + 3 * e], f, sign);
    return;
  }
  const double local[3] = {pr[2 + 2 * e], pr[3 + 2 * e], 0.0};
  spread_on_face(pi[1 + e], local, f, sign);
}

// The spring along the weld with linear force softening from F0 to 0 over
// 2 W / F0, unloading along the secant of its damage; with both ends at one
// point (l = 0) the weld carries nothing.
void weld_point(const double* lr, const int32_t* pi, double* pr, WeldResult& r) {
  r = {{0.0, 0.0, 0.0}, 0.0, 0.0, 0.0, 0.0, 1};
  // Failure is permanent. A weld whose damage reached 1 in an earlier step returns zero force and
  // state 0, and its record is no longer changed.
  if (pr[12] >= 1.0) {
    r.state = 0;
    return;
  }
  const double fn = lr[0], ft = lr[1], wn = lr[2], wt = lr[3], k = lr[4];
  double n[3], nl = 0.0, x1[3], x2[3];
  for (int c = 0; c < 3; ++c) n[c] = face_normal(pi[1])[c] - face_normal(pi[2])[c];
  normalize3(n, nl);
  weld_end(pi, pr, 0, x1);
  weld_end(pi, pr, 1, x2);
  const double d[3] = {x1[0] - x2[0], x1[1] - x2[1], x1[2] - x2[2]};
  const double length = std::sqrt(dot3(d, d));
  const double cos_theta = length > 0.0 ? dot3(d, n) / length : 0.0;
  // Rounding can bring the squared cosine slightly above 1, and the max keeps the root from
  // becoming NaN.
  const double sin_theta = std::sqrt(std::max(0.0, 1.0 - cos_theta * cos_theta));
  const double c2 = cos_theta * cos_theta, s2 = sin_theta * sin_theta, stretch = length - pr[19];
  double damage = pr[12];
  double spring = k * stretch;
  double magnitude = std::abs(spring);
  if (fn < not_given && ft < not_given && length > 0.0) {
    // c2 and s2 sum to 1, so strength and energy are weighted means of the normal and tangential
    // values. With fn = ft = 100, wn = wt = 1 and k = 10000, f0 is 100, softening starts at d0 =
    // 0.01 and the force reaches zero at df = 0.02.
    const double d0 = (c2 * fn + s2 * ft) / k, w = c2 * wn + s2 * wt, f0 = c2 * fn + s2 * ft;
    const double df = 2.0 * w / f0;
    // Below the opening at which the stored damage was reached the weld
    // unloads and reloads along the secant through zero: the force on the
    // softening line at that opening, scaled by the opening. Any other path
    // back would give back more than the work put in, since the dissipated
    // energy W D is the area between the softening line and this secant.
    if (damage > 0.0) {
      spring = f0 * (1.0 - damage) / (d0 + damage * (df - d0)) * stretch;
      magnitude = std::abs(spring);
    }
    // Continuing those numbers, a stretch of 0.015 gives a trial damage of 0.5, a force of 50 and
    // 0.5 of dissipated energy. Returning to a stretch of 0.01 then gives 100 * 0.5 / 0.015 *
    // 0.01, about 33.3. Below d0 or in compression the trial is negative and changes nothing.
    const double trial = std::min(1.0, (stretch - d0) / (df - d0));
    // Damage only grows, and only the increase is added to the dissipated energy, so a complete
    // failure adds up to w if the angle stays constant.
    if (trial > damage) {
      magnitude = f0 * (1.0 - trial);
      r.dissipated = w * (trial - damage);
      damage = trial;
    }
  }
  pr[12] = damage;
  for (int c = 0; c < 3; ++c) {
    pr[13 + c] = 0.5 * (x1[c] + x2[c]);
    pr[16 + c] = n[c];
  }
  // Coinciding ends define no direction; the force stays zero and the division by length is
  // avoided.
  if (length > 0.0) {
    const double sign = spring < 0.0 ? -1.0 : 1.0;
    for (int c = 0; c < 3; ++c) r.force[c] = magnitude * sign * d[c] / length;
  }
  // d runs from G to F but n from F to G, so ends straight apart give cos_theta = -1; the minus
  // sign makes that pull positive.
  r.tensile = -cos_theta * magnitude;
  r.shear = sin_theta * magnitude;
  // Area of the triangle under the secant, the part of the work that unloading returns: a stretch
  // of 0.015 at force 50 holds 0.375.
  r.elastic = 0.5 * std::abs(stretch) * magnitude;
}

// Scratch storage indexed by point number minus 1, kept between steps so that it need not be
// allocated each time. It is filled in parallel and then read serially.
std::vector<WeldResult> weld_results;

}  // namespace

// Uses the same half-and-half split between the two faces as store_weld, but adds to the array
// passed in. It needs the records of pass 2, and it does not look at damage, so failed welds keep
// their mass.
void add_spot_weld_masses(double* node_mass) {
  for (int32_t c = 1; c <= spot_weld_count; ++c) {
    const double half = 0.5 * lreal(c, 6);
    for (int32_t p = lint(c, 2); p <= lint(c, 3); ++p) {
      const int32_t* pi = wint(p);
      const double* pr = wreal(p);
      const double local_f[3] = {pr[2], pr[3], 0.0}, local_g[3] = {pr[4], pr[5], 0.0};
      add_face_mass(pi[1], local_f, half, node_mass);
      add_face_mass(pi[2], local_g, half, node_mass);
    }
  }
}

void init_spot_welds(int32_t pass, int32_t& points) {
  // Restarted in each pass so that a weld gets the same number in both. The caller receives the
  // total, and pass 2 needs room for that many records.
  points = 0;
  if (pass == 1) {
    report_int("[ SPOT WELDS ]", 0, 14, 0);
    report_blank_line();
  }
  std::vector<std::pair<std::string, int32_t>> titles;
  for (int32_t c = 1; c <= spot_weld_count; ++c) {
    int32_t has_title = 0;
    const std::string title = title_or_default(entry_text(command_connector_spot_weld, c, 1, 160), 160, has_title);
    // An optional title card moves the later cards down by one, so the second card is reported as
    // card 3 when a title is present.
    const int32_t card2 = 2 + has_title, card3 = 3 + has_title;
    const int32_t id = entry_int(command_connector_spot_weld, c, 1), type = entry_int(command_connector_spot_weld, c, 2);
    const int32_t entity = entry_int(command_connector_spot_weld, c, 3), table_id = entry_int(command_connector_spot_weld, c, 4);
    double v[11];
    for (int32_t k = 0; k < 11; ++k) v[k] = entry_real(command_connector_spot_weld, c, k + 1);
    double tol = v[0];
    const double gap_low = v[1], gap_high = v[2], radius = v[3], h = v[4], mass = v[5], k = v[6];
    double fn = v[7], ft = v[8];
    const double wn = v[9], wt = v[10];
    titles.emplace_back(entity_label(title, id), id);
    // A stiffness or mass of 0 or below would give a stable step of 0 or
    // NaN; the mixed failure law needs both failure forces or neither.
    if (mass == 0.0) input_error(command_connector_spot_weld, c, card3, 3, message_zero_mass, 1);
    else if (!(mass > 0.0)) input_error(command_connector_spot_weld, c, card3, 3, message_mass_positive, 1);
    if (!(k > 0.0)) input_error(command_connector_spot_weld, c, card3, 4, message_invalid_value, 1);
    if (fn == 0.0 && ft != 0.0) input_error(command_connector_spot_weld, c, card3, 5, message_invalid_value, 1);
    if (ft == 0.0 && fn != 0.0) input_error(command_connector_spot_weld, c, card3, 6, message_invalid_value, 1);
    if (input_error_state != 0) continue;
    // With no failure force the substitutes 2 and 1 avoid a division by zero and pass the
    // ductility checks below. For fn = 100, wn = 1 and k = 10000 the opening is 0.02 and the limit
    // 0.01, which also passes.
    const double opening_n = fn != 0.0 ? 2.0 * wn / fn : 2.0, limit_n = fn != 0.0 ? fn / k : 1.0;
    const double opening_t = ft != 0.0 ? 2.0 * wt / ft : 2.0, limit_t = ft != 0.0 ? ft / k : 1.0;
    // Replaced only after the openings are computed, because those test for the 0 that was
    // entered.
    if (fn == 0.0) fn = not_given;
    if (ft == 0.0) ft = not_given;
    // A mass of 0.04 with k = 10000 gives 0.5 * 0.002 = 0.001. The shared limit is only ever
    // lowered here, so the strictest command sets it.
    const double step = 0.5 * std::sqrt(mass / k);
    connector_time_step_limit = std::min(connector_time_step_limit, step);
    if (tol == 0.0) tol = 0.2 * h;
    const int32_t table = table_u2i(table_id);
    if (table == 0) input_error_value(command_connector_spot_weld, c, card2, 3, message_invalid_table, 1, table_id);
    // The force must not reach zero before the elastic limit, or the softening line would run
    // backwards. Checking the two pure directions covers mixed angles too, because the square of a
    // weighted mean is at most the weighted mean of the squares.
    if (opening_n < limit_n) input_error(command_connector_spot_weld, c, card3, 7, message_ductility, 1);
    if (opening_t < limit_t) input_error(command_connector_spot_weld, c, card3, 8, message_ductility, 1);
    const int64_t record = ip_table_idata + 100 * int64_t{table - 1};
    // Four columns are needed because each row supplies a weld ID and three coordinates. The
    // record is read only for a table that was found.
    if (table != 0 && ia[record + 1] < 4) input_error(command_connector_spot_weld, c, card2, 3, message_table_columns, 1);
    int32_t found = entity;
    std::vector<int32_t> flags(static_cast<size_t>(std::max(n_faces, 1)), 0);
    entity_faces(flags, type, found, command_connector_spot_weld);
    if (type == entity_part && found > 0 && part_u2i(found, 0) == 0) found = -1;
    if (found == -1) input_error_value(command_connector_spot_weld, c, card2, 2, message_invalid_entity, 1, entity);
    if (input_error_state != 0) continue;
    lint(c, 1) = id;
    // The range is closed at the end of the loop body. If no weld is placed, the last point is one
    // less than the first, so later loops do nothing and the reported count is 0.
    lint(c, 2) = points + 1;
    const double reals[8] = {fn, ft, wn, wt, k, mass, radius, h};
    for (int32_t s = 0; s < 8; ++s) lreal(c, s + 1) = reals[s];
    // The table's points, transformed.
    const int32_t columns = ia[record + 1], rows = ia[record + 2], start = ia[record + 3];
    std::vector<double> xyz(3 * static_cast<size_t>(rows));
    std::vector<int32_t> weld_ids(static_cast<size_t>(rows));
    for (int32_t row = 0; row < rows; ++row) {
      const double* values = &ra[ip_table_val + start - 1 + int64_t{row} * columns];
      weld_ids[static_cast<size_t>(row)] = round_half_away(values[0]);
      double* x = &xyz[3 * static_cast<size_t>(row)];
      for (int d = 0; d < 3; ++d) x[d] = values[1 + d];
      transform_apply_point(x, ia[record + 4]);
    }
    double box[6];
    box_of_points(xyz, 0.1, radius, box);
    std::vector<int32_t> candidates;
    for (int32_t f = 1; f <= n_faces; ++f)
      if (flags[static_cast<size_t>(f - 1)] != 0 && ia[ip_face_ext + f - 1] != 0) candidates.push_back(f);
    // Two stages of narrowing: faces away from the box around the points are dropped first, then
    // the grid limits each point to the faces near it.
    candidates = faces_near_box(candidates, box, h);
    const FaceCellGrid grid(box, candidates, h);
    // Cleared for each command, so duplicates are refused only within one command. A repeated
    // table row finds its pair taken and counts as unconnected unless another pair fits.
    std::vector<double> placed;
    int32_t unconnected = 0;
    for (int32_t row = 0; row < rows; ++row) {
      const double* x = &xyz[3 * static_cast<size_t>(row)];
      WeldPlacement w;
      if (!place_weld(x, grid, h, tol, placed, w)) {
        ++unconnected;
        if (pass == 2 && output_enabled != 0) list_unconnected(id, weld_ids[static_cast<size_t>(row)], x);
        continue;
      }
      ++points;
      // Recorded in both passes, since the duplicate test depends on it and pass 2 must accept
      // exactly the points counted in pass 1.
      for (int d = 0; d < 3; ++d) placed.push_back(0.5 * (w.x1[d] + w.x2[d]));
      if (pass == 2) store_weld(points, weld_ids[static_cast<size_t>(row)], w, gap_low, gap_high, mass);
    }
    lint(c, 3) = points;
    if (pass == 1) continue;
    const auto label = [](std::string_view text) { return pad_right(text, connector_label_width); };
    report_int(label("  SPOT WELD LIST ID"), id, connector_label_width, 10);
    report_text(label("  TITLE"), title, connector_label_width);
    report_text(label("  Entity type"), entity_type_name(type), connector_label_width);
    report_int(label("  Entity ID"), entity == -100 ? 0 : entity, connector_label_width, 10);
    report_int(label("  Table ID"), table_id, connector_label_width, 10);
    // These are the values in use, not those entered: a tol of 0 appears as 0.2 h, and failure
    // forces of 0 appear as 1e20.
    const std::pair<const char*, double> values[] = {{"  tol", tol}, {"  R", radius}, {"  h", h},   {"  m", mass},
                                                     {"  k", k},     {"  Fn", fn},    {"  Ft", ft}, {"  Wn", wn},
                                                     {"  Wt", wt}};
    for (const auto& [text, value] : values) report_real(label(text), value, connector_label_width);
    report_int(label("  Valid spot welds"), points - lint(c, 2) + 1, connector_label_width, 10);
    report_int(label("  Unconnected spot welds"), unconnected, connector_label_width, 10);
    report_blank_line();
  }
  if (pass == 1 && output_enabled != 0) {
    if (!open_output_unit(spot_weld_unit, output_file_path(spot_weld_entry), "w")) {
      std::printf(" Error: Can not open the time-history file %s\n", output_file_path(spot_weld_entry).c_str());
      exit_program(1);
    }
    write_title_block(output_units[spot_weld_unit].file, 100, titles);
  }
}

void spot_welds_step() {
  // Reset before the early return, and needed in each step because the dissipated energy added
  // below is already the running total of each command.
  energy_terms.spot_weld_elastic_energy = energy_terms.spot_weld_dissipated_energy = 0.0;
  if (spot_weld_count == 0) return;
  timer_start(timer_external_forces);
  const int64_t total = db_segment_room("ip_sw_point_idata", db_kind_i) / glue_point_words;
  // Grown before the parallel loop, which writes to its elements by index and must not see the
  // vector move.
  if (static_cast<int64_t>(weld_results.size()) < total) weld_results.resize(static_cast<size_t>(total));
  const bool due = output_enabled != 0 && history_output_due();
  std::FILE* file = due ? output_units[spot_weld_unit].file : nullptr;
  for (int32_t c = 1; c <= spot_weld_count; ++c) {
    const double* lr = &lreal(c, 1);
    const int32_t first = lint(c, 2), last = lint(c, 3);
    const double step = 0.5 * std::sqrt(lr[5] / lr[4]);
    connector_time_step_limit = std::min(connector_time_step_limit, step);
    const int32_t team = team_size(last - first + 1, 300);
#pragma omp parallel for num_threads(team) if (team > 1)
    // Each iteration writes only its own point record and result slot. Forces are spread in the
    // serial loop below because several welds can act on the same face, and the sums then do not
    // depend on the number of threads.
    for (int32_t p = first; p <= last; ++p) weld_point(lr, wint(p), wreal(p), weld_results[static_cast<size_t>(p - 1)]);
    double elastic = 0.0, dissipated = lreal(c, 9), tensile = 0.0, shear = 0.0, largest = 0.0;
    int32_t failed = 0;
    for (int32_t p = first; p <= last; ++p) {
      const WeldResult& r = weld_results[static_cast<size_t>(p - 1)];
      largest = std::max(largest, wreal(p)[12]);
      if (r.state == 0) {
        ++failed;
        continue;
      }
      // A weld that fails in this very step still has state 1, so it is counted here and its last
      // share of dissipated energy is kept; its force is already zero.
      if (wreal(p)[12] >= 1.0) ++failed;
      // Under tension the force points from G to F, so the minus sign pulls F's end towards G and
      // the plus sign pulls G's end towards F, with no net force.
      spread_weld_end(wint(p), wreal(p), 0, r.force, -1.0);
      spread_weld_end(wint(p), wreal(p), 1, r.force, 1.0);
      tensile = std::max(tensile, r.tensile);
      shear = std::max(shear, r.shear);
      elastic += r.elastic;
      dissipated += r.dissipated;
    }
    lreal(c, 9) = dissipated;
    energy_terms.spot_weld_elastic_energy += elastic;
    energy_terms.spot_weld_dissipated_energy += dissipated;
    if (file == nullptr) continue;
    std::string row = exponent_field(sim_time, 13, 6) + pad_left(integer_text(lint(c, 1), 10), 10);
    for (const double value : {elastic, dissipated, tensile, shear, largest}) row += exponent_field(value, 13, 5);
    row += pad_left(integer_text(failed, 10), 10) + exponent_field(step, 13, 6);
    write_output_line(file, row);
  }
  timer_stop(timer_external_forces);
}
