#include "connectors/glue_connectors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "connectors/connector_points.h"
#include "connectors/face_projection.h"
#include "database/command_codes.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "maths/face_shape.h"
#include "maths/vector_routines.h"
#include "input/usage.h"
#include "model/geometry/entity_selection.h"
#include "report/entity_label.h"
#include "report/input_errors.h"
#include "report/output_file_names.h"
#include "materials/material_state.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "numerics/topology/face_bucket_grid.h"
#include "platform/thread_teams.h"
#include "report/attention.h"
#include "report/exponent_field.h"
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

constexpr int32_t glue_line_unit = 138, glue_surface_unit = 135;
constexpr int32_t glue_line_entry = 63, glue_surface_entry = 60;
constexpr int32_t warning_unconnected_glue = 24;

// ---- record access ------------------------------------------------------------

// The segments of one kind; read through the pointers, since the segments
// move between the set-up passes.
struct GlueSegments {
  const int64_t* command_int;
  const int64_t* command_real;
  const int64_t* point_int;
  const int64_t* point_real;
  const char* point_int_name;
};
const GlueSegments line_segments = {&ip_glue_line_idata, &ip_glue_line_rdata, &ip_glue_point_idata,
                                    &ip_glue_point_rdata, "ip_glue_point_idata"};
const GlueSegments surface_segments = {&ip_glue_surf_idata, &ip_glue_surf_rdata, &ip_glue_spoint_idata,
                                       &ip_glue_spoint_rdata, "ip_glue_spoint_idata"};

int32_t& cint(const GlueSegments& s, int32_t c, int32_t slot) {
  return ia[*s.command_int + glue_command_words * (c - 1) + slot - 1];
}
double& creal(const GlueSegments& s, int32_t c, int32_t slot) {
  return ra[*s.command_real + glue_command_words * (c - 1) + slot - 1];
}
int32_t* pint(const GlueSegments& s, int32_t p) { return ia + *s.point_int + glue_point_words * (p - 1); }
double* preal(const GlueSegments& s, int32_t p) { return ra + *s.point_real + glue_point_words * (p - 1); }

// ---- set-up -------------------------------------------------------------------

// The elastic constants and strengths of a glue command, checked: a glue
// without thickness or density, or with a negative modulus, would give a
// stable step of 0 or NaN and the run could not advance.
struct GlueMaterial {
  double h, rho, e, pr, sig_f, tau_f, g_i, g_ii;
  double kn = 0.0, kt = 0.0, step = 1e20;
};

GlueMaterial read_material(int32_t code, int32_t c, int32_t first_real, int32_t card3_line) {
  GlueMaterial m{};
  double* v = &m.h;
  for (int32_t k = 0; k < 8; ++k) v[k] = entry_real(code, c, first_real + k);
  if (!(m.h > 0.0)) input_error(code, c, card3_line, 1, message_invalid_value, 1);
  if (!(m.rho > 0.0)) input_error(code, c, card3_line, 2, message_invalid_density, 1);
  if (!(m.e >= 0.0)) input_error(code, c, card3_line, 3, message_invalid_modulus, 1);
  if (!(m.pr >= 0.0 && m.pr < 0.5)) input_error(code, c, card3_line, 4, message_invalid_poisson, 1);
  if (input_error_state != 0) return m;
  const double constrained = m.e * (1.0 - m.pr) / ((1.0 - 2.0 * m.pr) * (1.0 + m.pr));
  m.kn = constrained / m.h;
  m.kt = m.e / (2.0 * (1.0 + m.pr)) / m.h;
  if (constrained > 0.0) m.step = 0.5 * m.h * std::sqrt(m.rho / constrained);
  return m;
}

void store_command(const GlueSegments& s, int32_t c, int32_t id, const GlueMaterial& m) {
  cint(s, c, 1) = id;
  const double values[7] = {m.sig_f, m.tau_f, m.g_i, m.g_ii, m.kn, m.kt, m.step};
  for (int32_t k = 0; k < 7; ++k) creal(s, c, k + 1) = values[k];
  creal(s, c, 10) = m.h * m.rho;
  connector_time_step_limit = std::min(connector_time_step_limit, m.step);
}

// A path's connector points: positions and tributary areas.
struct PathPoint {
  double x[3];
  double area;
};

std::vector<PathPoint> path_points(int32_t record, double dx, double width, int32_t& closed) {
  closed = 0;
  std::vector<PathPoint> points;
  const int32_t first = ia[ip_lc3d_idat + 10 * int64_t{record - 1} + 1];
  const int32_t last = ia[ip_lc3d_idat + 10 * int64_t{record - 1} + 2];
  const int32_t m = last - first + 1;
  auto at = [&](int32_t k) { return &ra[ip_lc3d_val + 3 * int64_t{first + k - 2}]; };
  if (m <= 0) return points;
  if (m == 1) {
    points.push_back({{at(1)[0], at(1)[1], at(1)[2]}, M_PI / 4.0 * width * width});
    return points;
  }
  closed = at(1)[0] == at(m)[0] && at(1)[1] == at(m)[1] && at(1)[2] == at(m)[2] ? 1 : 0;
  // Every interval gives each of its two ends the share
  // width * length / (2 (n + 1)) of its segment.
  std::vector<double> shares;
  for (int32_t k = 1; k < m; ++k) {
    const double* a = at(k);
    const double* b = at(k + 1);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(dot3(d, d));
    const int32_t n = std::max(1, round_half_away(length / dx));
    for (int32_t j = 0; j < n; ++j) {
      const double f = static_cast<double>(j) / n;
      points.push_back({{a[0] + f * d[0], a[1] + f * d[1], a[2] + f * d[2]}, 0.0});
      shares.push_back(0.5 * width * length / (n + 1));
    }
  }
  for (size_t i = 0; i < points.size(); ++i) points[i].area = shares[i] + (i > 0 ? shares[i - 1] : 0.0);
  if (closed == 1) {
    points.front().area += shares.back();
  } else {
    const double* b = at(m);
    points.push_back({{b[0], b[1], b[2]}, shares.back()});
  }
  return points;
}

// The face of the candidates that the point projects onto best: |distance|
// below tol, outside measure below 0.01, the smallest outside measure
// (the first on ties); 0 when none.
int32_t best_face(const double x[3], const std::vector<int32_t>& candidates, double tol, double local[3]) {
  int32_t best = 0;
  double best_outside = 0.01;
  for (const int32_t f : candidates) {
    double l[3], distance, outside;
    project_point_to_face(x, f, l, distance, outside);
    if (!(std::abs(distance) < tol) || !(outside < best_outside)) continue;
    best = f;
    best_outside = outside;
    for (int d = 0; d < 3; ++d) local[d] = l[d];
  }
  return best;
}

// Completes an attached point: element of the side-2 face and the point's
// local coordinates in it, the current side-1 point, the set-up gap and
// offset, and the glue mass on the two faces. False when the side-2 face
// has no solid owner.
bool complete_point(int32_t* pi, double* pr, double mass) {
  double x1[3], x2[3];
  face_point_at(pi[0], &pr[3], x1);
  face_point_at(pi[1], &pr[6], x2);
  int32_t element = 0, family = 0;
  face_first_owner(pi[1], element, family);
  if (!is_solid_family(family)) return false;
  double local[4];
  locate_connector_point(x2, element, family, local);
  pi[2] = element;
  pi[3] = family;
  store_element_local(family, local, &pr[13]);
  for (int d = 0; d < 3; ++d) pr[16 + d] = x1[d];
  // The gap and offset as the law will measure them, from the element
  // point.
  element_point_at(element, family, &pr[13], x2);
  double n[3];
  glue_direction(pi[0], &pr[3], pi[1], &pr[6], n);
  const double d[3] = {x2[0] - x1[0], x2[1] - x1[1], x2[2] - x1[2]};
  const double gap = dot3(d, n);
  pr[9] = gap;
  pr[10] = std::sqrt(std::max(0.0, dot3(d, d) - gap * gap));
  add_face_mass(pi[0], &pr[3], 0.5 * mass);
  add_face_mass(pi[1], &pr[6], 0.5 * mass);
  return true;
}

void list_unconnected(int32_t id, const double x[3]) {
  if (output_enabled == 0) return;
  if (warning_flags[warning_unconnected_glue] != 1) {
    const std::string lines[] = {"Unconnected glue line:", "", "   Glue ID         X         Y         Z"};
    for (const std::string& line : lines) attention_text(line, "", static_cast<int32_t>(line.size()), 0);
    warning_flags[warning_unconnected_glue] = 1;
  }
  const std::string line = pad_left(integer_text(id, 10), 10) + exponent_field(x[0], 10, 3) +
                           exponent_field(x[1], 10, 3) + exponent_field(x[2], 10, 3);
  attention_text(line, "", static_cast<int32_t>(line.size()), 0);
}

// The faces of an entity on the exterior surface, in face order; the
// entity's ID comes back -1 when it does not exist.
std::vector<int32_t> exterior_entity_faces(int32_t type, int32_t& id, int32_t code, bool solid_owner) {
  std::vector<int32_t> flags(static_cast<size_t>(std::max(n_faces, 1)), 0);
  entity_faces(flags, type, id, code);
  if (type == entity_part && id > 0 && part_u2i(id, 0) == 0) id = -1;
  std::vector<int32_t> faces;
  for (int32_t f = 1; f <= n_faces; ++f)
    if (flags[static_cast<size_t>(f - 1)] != 0 && ia[ip_face_ext + f - 1] != 0) {
      int32_t element = 0, family = 0;
      face_first_owner(f, element, family);
      if (!solid_owner || (is_solid_family(family))) faces.push_back(f);
    }
  return faces;
}

void report_label_int(std::string_view text, int32_t value) {
  report_int(pad_right(text, connector_label_width), value, connector_label_width, 10);
}
void report_label_real(std::string_view text, double value) {
  report_real(pad_right(text, connector_label_width), value, connector_label_width);
}
void report_entity(const char* number, int32_t type, int32_t id) {
  report_text(pad_right(std::string("  Entity type ") + number, connector_label_width), entity_type_name(type),
              connector_label_width);
  report_label_int(std::string("  Entity ID ") + number, id == -100 ? 0 : id);
}

// What both glue commands start with: title, ID, the two entities (card 2,
// fields 1 to 4) and their exterior faces; an entity that does not exist is
// refused on its ID field.
struct GlueHead {
  std::string title;
  int32_t card2 = 0, card3 = 0, id = 0, type1 = 0, id1 = 0, type2 = 0, id2 = 0;
  std::vector<int32_t> side1, side2;
};

GlueHead read_glue_head(int32_t code, int32_t c) {
  GlueHead h;
  int32_t has_title = 0;
  h.title = title_or_default(entry_text(code, c, 1, 160), 160, has_title);
  h.card2 = 2 + has_title;
  h.card3 = 3 + has_title;
  h.id = entry_int(code, c, 1);
  h.type1 = entry_int(code, c, 2);
  h.id1 = entry_int(code, c, 3);
  h.type2 = entry_int(code, c, 4);
  h.id2 = entry_int(code, c, 5);
  int32_t found1 = h.id1, found2 = h.id2;
  h.side1 = exterior_entity_faces(h.type1, found1, code, false);
  h.side2 = exterior_entity_faces(h.type2, found2, code, true);
  if (found1 == -1) input_error_value(code, c, h.card2, 2, message_invalid_entity, 1, h.id1);
  if (found2 == -1) input_error_value(code, c, h.card2, 4, message_invalid_entity, 1, h.id2);
  return h;
}

// The report lines of the head.
void report_glue_head(const char* what, const GlueHead& h) {
  report_label_int(what, h.id);
  report_text(pad_right("  TITLE", connector_label_width), h.title, connector_label_width);
  report_entity("1", h.type1, h.id1);
  report_entity("2", h.type2, h.id2);
}

void open_title_block(int32_t unit, int32_t entry, int32_t width,
                      const std::vector<std::pair<std::string, int32_t>>& definitions) {
  if (output_enabled == 0) return;
  if (!open_output_unit(unit, output_file_path(entry), "w")) {
    std::printf(" Error: Can not open the time-history file %s\n", output_file_path(entry).c_str());
    exit_program(1);
  }
  write_title_block(output_units[unit].file, width, definitions);
}

// ---- per-step laws --------------------------------------------------------------

// Separation of a glue point from its set-up state: x1 the side-1 face
// point, n the glue normal, dn the normal separation beyond the set-up
// gap, ts the tangential one beyond the set-up offset along t, cos and
// sin of the mode angle.
struct GlueSeparation {
  double x1[3], n[3], t[3];
  double dn, ts, cos_theta, sin_theta, opening;
};

void glue_separation(const int32_t* pi, const double* pr, GlueSeparation& g) {
  face_point_at(pi[0], &pr[3], g.x1);
  double x2[3];
  element_point_at(pi[2], pi[3], &pr[13], x2);
  glue_direction(pi[0], &pr[3], pi[1], &pr[6], g.n);
  const double d[3] = {x2[0] - g.x1[0], x2[1] - g.x1[1], x2[2] - g.x1[2]};
  const double along = dot3(d, g.n);
  double tangential = 0.0;
  for (int c = 0; c < 3; ++c) g.t[c] = d[c] - along * g.n[c];
  normalize3(g.t, tangential);
  g.dn = along - pr[9];
  g.ts = std::max(0.0, tangential - pr[10]);
  const double length = std::sqrt(g.dn * g.dn + g.ts * g.ts);
  g.cos_theta = length > 0.0 ? g.dn / length : 0.0;
  g.sin_theta = std::sqrt(std::max(0.0, 1.0 - g.cos_theta * g.cos_theta));
  g.opening = std::sqrt(std::max(0.0, g.dn) * std::max(0.0, g.dn) + g.ts * g.ts);
}

// What one point gives its command in a step.
struct PointResult {
  double force[3];
  double elastic;
  double dissipated;
  int32_t state;  // 0 skipped, 1 loaded, 2 failed in an earlier step
};

// Glue line law: linear softening from the mixed strength, the force
// scaled by the stored damage. The elastic energy is that of the two
// springs, ½ (Fn dn + Ft ts); a damage increment dissipates the undamaged
// energy at the separation (the mean of this step's and the last one's)
// times the increment, so that elastic plus dissipated energy follows the
// work done, up to and including the step in which the point fails.
void glue_line_point(const double* cr, const int32_t* pi, double* pr, PointResult& r) {
  r = {{0.0, 0.0, 0.0}, 0.0, 0.0, 0};
  if (pi[0] == 0) return;
  if (pr[12] >= 1.0) {
    face_point_at(pi[0], &pr[3], &pr[16]);
    r.state = 2;
    return;
  }
  GlueSeparation g;
  glue_separation(pi, pr, g);
  for (int c = 0; c < 3; ++c) pr[16 + c] = g.x1[c];
  const double sig_f = cr[0], tau_f = cr[1], g_i = cr[2], g_ii = cr[3], kn = cr[4], kt = cr[5];
  const double area = pr[11], c2 = g.cos_theta * g.cos_theta, s2 = g.sin_theta * g.sin_theta;
  double damage = pr[12], increment = 0.0;
  if (sig_f != 0.0 && tau_f != 0.0) {
    const double sigma = kn * g.dn, tau = kt * g.ts;
    const double traction = std::sqrt(std::max(0.0, sigma) * std::max(0.0, sigma) + tau * tau);
    const double strength = sig_f * c2 + tau_f * s2;
    if (traction > strength && g.opening > 0.0) {
      const double d0 = strength / traction * g.opening;
      const double df = 2.0 * (g_i * c2 + g_ii * s2) / strength;
      const double w = (std::abs(g.cos_theta * sigma) + std::abs(tau * g.sin_theta)) / std::sqrt(sigma * sigma + tau * tau);
      const double dfw = std::max(df, d0) / std::max(0.5, w);
      const double trial =
          g.opening >= dfw ? 1.0 : std::min(1.0, dfw * (g.opening - d0) / (g.opening * (dfw - d0)));
      if (trial > damage) {
        increment = trial - damage;
        damage = trial;
      }
    }
  }
  pr[12] = damage;
  const double fn = kn * area * g.dn * (1.0 - damage), ft = kt * area * g.ts * (1.0 - damage);
  for (int c = 0; c < 3; ++c) r.force[c] = fn * g.n[c] + ft * g.t[c];
  r.elastic = 0.5 * (fn * g.dn + ft * g.ts);
  // Undamaged energy at this and at the previous step's separation (kept in
  // slot 20): the increment dissipates their mean.
  const double undamaged = 0.5 * area * (kn * g.dn * g.dn + kt * g.ts * g.ts);
  r.dissipated = increment * 0.5 * (undamaged + pr[19]);
  pr[19] = undamaged;
  r.state = 1;
}

// Glue surface law: the traction follows a 1 - D² softening curve of the
// current opening (unloading runs back along it); the damage only records
// the largest reached. Since the curve is walked both ways, its energy is
// elastic: a point holds the area under its curve up to the current
// opening, and gives it all up as dissipated energy (G A at full
// opening) in the step in which it fails.
void glue_surface_point(const double* cr, const int32_t* pi, double* pr, PointResult& r) {
  r = {{0.0, 0.0, 0.0}, 0.0, 0.0, 0};
  if (pi[0] == 0) return;
  if (ia[ip_face_ext + pi[0] - 1] == 0 || ia[ip_face_ext + pi[1] - 1] == 0) return;
  if (pr[12] >= 1.0) {
    r.state = 2;
    return;
  }
  GlueSeparation g;
  glue_separation(pi, pr, g);
  for (int c = 0; c < 3; ++c) pr[16 + c] = g.x1[c];
  const double sig_f = cr[0], tau_f = cr[1], g_i = cr[2], g_ii = cr[3];
  const double area = pr[11], c2 = g.cos_theta * g.cos_theta, s2 = g.sin_theta * g.sin_theta;
  const double k0 = cr[4] * c2 + cr[5] * s2;
  double k = k0, softened_energy = -1.0;
  r.state = 1;
  if (sig_f != 0.0 && tau_f != 0.0 && k0 > 0.0) {
    const double sigma = k0 * g.dn, tau = k0 * g.ts;
    const double traction = std::sqrt(std::max(0.0, sigma) * std::max(0.0, sigma) + tau * tau);
    const double strength = sig_f * c2 + tau_f * s2;
    if (traction > strength && g.opening > 0.0) {
      const double d0 = strength / k0;
      const double df = 1.5 * (g_i * c2 + g_ii * s2) / (k0 * d0) + 0.25 * d0;
      const double trial = d0 >= df ? 1.0 : std::min(1.0, (g.opening - d0) / (df - d0));
      k = k0 * d0 * (1.0 - trial * trial) / g.opening;
      pr[12] = std::max(pr[12], trial);
      // Area under the curve: the elastic part up to d0, then the softening
      // branch; at full opening it is the fracture energy.
      const double beyond = std::min(g.opening, std::max(df, d0)) - d0;
      const double span = std::max(df - d0, 1e-300);
      softened_energy = area * k0 * d0 * (0.5 * d0 + beyond - beyond * beyond * beyond / (3.0 * span * span));
      if (trial >= 1.0) {
        r.dissipated = softened_energy;
        r.state = 2;
      }
    }
  }
  const double fn = k * area * g.dn, ft = k * area * g.ts;
  for (int c = 0; c < 3; ++c) r.force[c] = fn * g.n[c] + ft * g.t[c];
  if (r.state == 2) {
    for (double& f : r.force) f = 0.0;
    r.state = 1;
    return;
  }
  r.elastic = softened_energy >= 0.0 ? softened_energy : 0.5 * (fn * g.dn + ft * g.ts);
}

// Per-point results of the step, filled in parallel and summed in point
// order, so that the rows and the nodal forces do not depend on the thread
// count.
std::vector<PointResult> step_results;

// The side-1 face nodes receive +N f, the side-2 element nodes -M f.
void spread_glue_force(const int32_t* pi, const double* pr, const double f[3]) {
  spread_on_face(pi[0], &pr[3], f, 1.0);
  spread_on_element(pi[2], pi[3], &pr[13], f, -1.0);
}

using PointLaw = void (*)(const double*, const int32_t*, double*, PointResult&);

// Runs the law over every point record of the kind (in parallel), then
// command by command adds the forces and sums the row quantities.
struct CommandSums {
  double force[3], elastic, largest_damage, failed_area, connected_area;
};

void glue_step(const GlueSegments& s, int32_t commands, PointLaw law, std::vector<CommandSums>& sums) {
  const int64_t points = db_segment_room(s.point_int_name, db_kind_i) / glue_point_words;
  if (static_cast<int64_t>(step_results.size()) < points) step_results.resize(static_cast<size_t>(points));
  // Command of each point: its real record holds the law's parameters.
  for (int32_t c = 1; c <= commands; ++c) {
    const double* cr = &creal(s, c, 1);
    const int32_t first = cint(s, c, 2), last = cint(s, c, 3);
    const int32_t team = team_size(last - first + 1, 400);
#pragma omp parallel for num_threads(team) if (team > 1)
    for (int32_t p = first; p <= last; ++p) law(cr, pint(s, p), preal(s, p), step_results[static_cast<size_t>(p - 1)]);
  }
  sums.assign(static_cast<size_t>(commands), CommandSums{});
  for (int32_t c = 1; c <= commands; ++c) {
    CommandSums& sum = sums[static_cast<size_t>(c - 1)];
    connector_time_step_limit = std::min(connector_time_step_limit, creal(s, c, 7));
    double dissipated = creal(s, c, 8);
    for (int32_t p = cint(s, c, 2); p <= cint(s, c, 3); ++p) {
      const PointResult& r = step_results[static_cast<size_t>(p - 1)];
      const double* pr = preal(s, p);
      if (r.state == 0) continue;
      sum.largest_damage = std::max(sum.largest_damage, pr[12]);
      if (r.state == 2) {
        sum.failed_area += pr[11];
        continue;
      }
      sum.connected_area += pr[11];
      spread_glue_force(pint(s, p), pr, r.force);
      for (int d = 0; d < 3; ++d) sum.force[d] += r.force[d];
      sum.elastic += r.elastic;
      dissipated += r.dissipated;
    }
    creal(s, c, 8) = dissipated;
    energy_terms.glue_elastic_energy += sum.elastic;
    energy_terms.glue_fracture_energy += dissipated;
  }
}

std::vector<CommandSums> line_sums, surface_sums;

}  // namespace

// ---- glue lines -------------------------------------------------------------------

void init_glue_lines(int32_t pass, int32_t& points) {
  points = 0;
  fracture_energy_tracked = 1;
  if (pass == 1) {
    report_int("[ GLUE LINES ]", 0, 14, 0);
    report_blank_line();
  }
  std::vector<std::pair<std::string, int32_t>> titles;
  for (int32_t c = 1; c <= glue_line_count; ++c) {
    const GlueHead head = read_glue_head(command_connector_glue_line, c);
    const int32_t id = head.id, card2 = head.card2;
    const int32_t path_id = entry_int(command_connector_glue_line, c, 6);
    double tol = entry_real(command_connector_glue_line, c, 1);
    const double dx = entry_real(command_connector_glue_line, c, 2), width = entry_real(command_connector_glue_line, c, 3);
    const GlueMaterial m = read_material(command_connector_glue_line, c, 4, head.card3);
    titles.emplace_back(entity_label(head.title, id), id);
    const int32_t path = curve3d_u2i(path_id);
    if (path == 0) input_error_value(command_connector_glue_line, c, card2, 5, message_invalid_path, 1, path_id);
    std::vector<PathPoint> along;
    int32_t closed = 0;
    if (path != 0) {
      const int32_t path_points_count = ia[ip_lc3d_idat + 10 * int64_t{path - 1} + 2] -
                                        ia[ip_lc3d_idat + 10 * int64_t{path - 1} + 1] + 1;
      if (path_points_count > 1 && !(dx > 0.0)) input_error(command_connector_glue_line, c, card2, 7, message_invalid_value, 1);
      else along = path_points(path, dx, width, closed);
    }
    if (input_error_state != 0) continue;
    if (tol == 0.0) tol = 0.05 * width;
    store_command(line_segments, c, id, m);
    const int32_t first = points + 1;
    cint(line_segments, c, 2) = first;
    cint(line_segments, c, 4) = closed;
    if (pass == 1) {
      points += static_cast<int32_t>(along.size());
      cint(line_segments, c, 3) = points;
      continue;
    }
    // Candidates: faces whose corner box, grown by the root of their area,
    // overlaps the path box grown by a tenth of its largest extent.
    std::vector<double> xyz;
    for (const PathPoint& point : along) xyz.insert(xyz.end(), point.x, point.x + 3);
    double box[6];
    box_of_points(xyz, 0.1, 0.0, box);
    const FaceCellGrid grid1(box, faces_near_box(head.side1, box, 0.0), tol);
    const FaceCellGrid grid2(box, faces_near_box(head.side2, box, 0.0), tol);
    int32_t connected = 0;
    for (const PathPoint& point : along) {
      int32_t* pi = pint(line_segments, first + connected);
      double* pr = preal(line_segments, first + connected);
      std::fill(pi, pi + glue_point_words, 0);
      std::fill(pr, pr + glue_point_words, 0.0);
      for (int d = 0; d < 3; ++d) pr[d] = point.x[d];
      pr[11] = point.area;
      pi[0] = best_face(point.x, grid1.faces_at(point.x), tol, &pr[3]);
      pi[1] = best_face(point.x, grid2.faces_at(point.x), tol, &pr[6]);
      if (pi[0] != 0 && pi[1] != 0 && complete_point(pi, pr, m.h * m.rho * point.area)) {
        ++connected;
        continue;
      }
      list_unconnected(id, point.x);
      std::fill(pi, pi + glue_point_words, 0);
      std::fill(pr, pr + glue_point_words, 0.0);
    }
    points += static_cast<int32_t>(along.size());
    cint(line_segments, c, 3) = first - 1 + connected;
    report_glue_head("  GLUE LINE ID", head);
    report_label_int("  Path ID", path_id);
    report_label_int("  Number of connectors", connected);
    const std::pair<const char*, double> reals[] = {
        {"  tol", tol}, {"  dx", dx},       {"  width", width}, {"  h", m.h},       {"  rho", m.rho},
        {"  E", m.e},   {"  pr", m.pr},     {"  sig_f", m.sig_f}, {"  tau_f", m.tau_f}, {"  G_I", m.g_i},
        {"  G_II", m.g_ii}};
    for (const auto& [text, value] : reals) report_label_real(text, value);
    report_blank_line();
  }
  if (pass == 1) {
    if (glue_line_count > 1) titles.emplace_back("TOTAL", 0);
    open_title_block(glue_line_unit, glue_line_entry, 100, titles);
  }
}

void glue_lines_step() {
  energy_terms.glue_elastic_energy = energy_terms.glue_fracture_energy = 0.0;
  if (glue_line_count == 0) return;
  timer_start(timer_external_forces);
  glue_step(line_segments, glue_line_count, glue_line_point, line_sums);
  timer_stop(timer_external_forces);
  if (output_enabled == 0 || !history_output_due()) return;
  std::FILE* file = output_units[glue_line_unit].file;
  if (file == nullptr) return;
  CommandSums total{};
  for (int32_t c = 1; c <= glue_line_count; ++c) {
    const CommandSums& s = line_sums[static_cast<size_t>(c - 1)];
    const double values[7] = {s.elastic, creal(line_segments, c, 8), s.force[0], s.force[1], s.force[2],
                              s.largest_damage, s.failed_area};
    write_connector_row(file, exponent_field(sim_time, 13, 6), cint(line_segments, c, 1), values);
    for (int d = 0; d < 3; ++d) total.force[d] += s.force[d];
    total.largest_damage = std::max(total.largest_damage, s.largest_damage);
    total.failed_area += s.failed_area;
  }
  if (glue_line_count > 1) {
    const double values[7] = {energy_terms.glue_elastic_energy, energy_terms.glue_fracture_energy, total.force[0],
                              total.force[1], total.force[2], total.largest_damage, total.failed_area};
    write_connector_row(file, exponent_field(sim_time, 13, 6), 0, values);
  }
}

// ---- glue surfaces ------------------------------------------------------------

namespace {

// Share of a face's area that each of its nodes receives, in face node
// order, by face type (the four-digit values of the tributary table).
double tributary_weight(int32_t type, int32_t k) {
  switch (type) {
    case 1: return 0.3333;
    case 2: return 0.25;
    case 3: return k < 3 ? 0.0833 : 0.25;
    case 4: return k < 4 ? 0.0625 : (k < 8 ? 0.125 : 0.25);
    case 5: return k < 3 ? 0.0526 : (k < 9 ? 0.1053 : 0.2105);
    case 6: return k < 4 ? 0.0278 : (k < 12 ? 0.0556 : 0.1111);
    default: return 0.0;
  }
}

// A face bucket grid over a list of faces and the faces of the cell that
// holds a point.
struct FaceGrid {
  std::vector<int32_t> ptr, list;
  int32_t counts[3] = {1, 1, 1};
  double box[6] = {};

  explicit FaceGrid(std::vector<int32_t>& faces) {
    const int32_t n = static_cast<int32_t>(faces.size());
    ptr.assign(static_cast<size_t>(n) + 2, 0);
    list.assign(40 * static_cast<size_t>(n) + 1, 0);
    face_bucket_grid(faces.data(), n, 40, ptr.data(), list.data(), counts, box);
  }

  std::span<const int32_t> cell_faces(const double x[3]) const {
    int64_t index[3];
    for (int d = 0; d < 3; ++d) {
      const double extent = box[d + 3] - box[d];
      const double cell = extent > 0.0 ? std::floor(counts[d] * (x[d] - box[d]) / extent) + 1.0 : 1.0;
      index[d] = static_cast<int64_t>(std::clamp(cell, 1.0, static_cast<double>(counts[d])));
    }
    const int64_t c = index[0] + counts[0] * (index[1] - 1) + int64_t{counts[0]} * counts[1] * (index[2] - 1);
    const int32_t begin = ptr[static_cast<size_t>(c - 1)], end = ptr[static_cast<size_t>(c)];
    if (end <= begin) return {};
    return {list.data() + begin - 1, static_cast<size_t>(end - begin)};
  }
};

bool within_face_size(const double x[3], int32_t f) {
  const double* centre = &ra[ip_face_center + 3 * int64_t{f - 1}];
  const double d[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
  return std::sqrt(dot3(d, d)) <= ra[ip_face_size + f - 1];
}

// The partner faces of side-1 node x: up to three side-1 faces in turn,
// each with the best facing side-2 face. False when none pairs.
bool glue_surface_partner(const double x[3], const FaceGrid& grid1, const FaceGrid& grid2, double tol,
                          int32_t& f1, double local1[3], int32_t& f2, double local2[3]) {
  int32_t tried[3] = {0, 0, 0};
  for (int32_t attempt = 0; attempt < 3; ++attempt) {
    f1 = 0;
    double best = 0.01;
    for (const int32_t f : grid1.cell_faces(x)) {
      if (f == tried[0] || f == tried[1] || f == tried[2] || !within_face_size(x, f)) continue;
      double l[3], distance, outside;
      project_point_to_face(x, f, l, distance, outside);
      if (!(std::abs(distance) < tol) || !(outside < best)) continue;
      f1 = f;
      best = outside;
      for (int d = 0; d < 3; ++d) local1[d] = l[d];
    }
    if (f1 == 0) return false;
    tried[attempt] = f1;
    const double* n1 = &ra[ip_face_norm + 3 * int64_t{f1 - 1}];
    f2 = 0;
    best = 0.01;
    for (const int32_t g : grid2.cell_faces(x)) {
      if (dot3(n1, &ra[ip_face_norm + 3 * int64_t{g - 1}]) > -0.7 || !within_face_size(x, g)) continue;
      double l[3], distance, outside;
      project_point_to_face(x, g, l, distance, outside);
      if (!(std::abs(distance) < tol) || !(outside < best)) continue;
      f2 = g;
      best = outside;
      for (int d = 0; d < 3; ++d) local2[d] = l[d];
    }
    if (f2 != 0) return true;
  }
  return false;
}

// Whether side-1 face f faces the side-2 surface across the interface: a
// side-2 face that would pair with a node at f's centre. Only such faces
// carry glued area; a side face of the block, or a face beyond the edge of
// side 2, holds nothing.
bool face_has_partner(int32_t f, const FaceGrid& grid2, double tol) {
  const double* x = &ra[ip_face_center + 3 * int64_t{f - 1}];
  const double* n1 = &ra[ip_face_norm + 3 * int64_t{f - 1}];
  for (const int32_t g : grid2.cell_faces(x)) {
    if (dot3(n1, &ra[ip_face_norm + 3 * int64_t{g - 1}]) > -0.7 || !within_face_size(x, g)) continue;
    double l[3], distance, outside;
    project_point_to_face(x, g, l, distance, outside);
    if (std::abs(distance) < tol && outside < 0.01) return true;
  }
  return false;
}

}  // namespace

void init_glue_surfaces(int32_t pass, int32_t& points) {
  points = 0;
  fracture_energy_tracked = 1;
  if (pass == 1) {
    report_int("[ GLUE SURFACES ]", 0, 17, 0);
    report_blank_line();
  }
  std::vector<std::pair<std::string, int32_t>> titles;
  std::vector<double> node_area(static_cast<size_t>(n_nodes), 0.0);
  std::vector<char> node_flag(static_cast<size_t>(n_nodes), 0);
  for (int32_t c = 1; c <= glue_surface_count; ++c) {
    GlueHead head = read_glue_head(command_connector_glue_surface, c);
    const int32_t id = head.id;
    double tol = entry_real(command_connector_glue_surface, c, 1);
    const GlueMaterial m = read_material(command_connector_glue_surface, c, 2, head.card3);
    titles.emplace_back(entity_label(head.title, id), id);
    if (input_error_state != 0) continue;
    if (tol == 0.0) tol = m.h;
    store_command(surface_segments, c, id, m);
    const int32_t first = points + 1;
    cint(surface_segments, c, 2) = first;
    // The side-1 nodes and their tributary areas over this command's faces
    // that face side 2.
    const FaceGrid grid1(head.side1), grid2(head.side2);
    std::fill(node_area.begin(), node_area.end(), 0.0);
    std::fill(node_flag.begin(), node_flag.end(), 0);
    for (const int32_t f : head.side1) {
      if (!face_has_partner(f, grid2, tol)) continue;
      int32_t nodes[max_face_nodes];
      face_nodes(f, nodes);
      const int32_t type = face_type(f);
      for (int32_t k = 0; k < max_face_nodes && nodes[k] != 0; ++k) {
        node_flag[static_cast<size_t>(nodes[k] - 1)] = 1;
        node_area[static_cast<size_t>(nodes[k] - 1)] += ra[ip_face_area + f - 1] * tributary_weight(type, k);
      }
    }
    for (int32_t node = 1; node <= n_nodes; ++node) {
      if (node_flag[static_cast<size_t>(node - 1)] == 0) continue;
      const double* x = &ra[ip_node_coord + 3 * int64_t{node - 1}];
      int32_t f1 = 0, f2 = 0;
      double local1[3] = {}, local2[3] = {};
      if (!glue_surface_partner(x, grid1, grid2, tol, f1, local1, f2, local2)) continue;
      ++points;
      if (pass == 1) continue;
      int32_t* pi = pint(surface_segments, points);
      double* pr = preal(surface_segments, points);
      pi[0] = f1;
      pi[1] = f2;
      for (int d = 0; d < 3; ++d) {
        pr[d] = x[d];
        pr[3 + d] = local1[d];
        pr[6 + d] = local2[d];
      }
      pr[11] = node_area[static_cast<size_t>(node - 1)];
    }
    cint(surface_segments, c, 3) = points;
    if (pass == 1) continue;
    for (int32_t p = first; p <= points; ++p) {
      double* pr = preal(surface_segments, p);
      complete_point(pint(surface_segments, p), pr, m.h * m.rho * pr[11]);
    }
    report_glue_head("  GLUE SURFACE ID", head);
    const std::pair<const char*, double> reals[] = {
        {"  tol", tol},       {"  h", m.h},         {"  rho", m.rho}, {"  E", m.e},     {"  pr", m.pr},
        {"  sig_f", m.sig_f}, {"  tau_f", m.tau_f}, {"  G_I", m.g_i}, {"  G_II", m.g_ii}};
    for (const auto& [text, value] : reals) report_label_real(text, value);
    report_label_int("  Number of connectors", points - first + 1);
    report_blank_line();
  }
  if (pass == 1) open_title_block(glue_surface_unit, glue_surface_entry, 60, titles);
}

void add_glue_masses(double* node_mass) {
  const std::pair<const GlueSegments*, int32_t> kinds[] = {{&line_segments, glue_line_count},
                                                           {&surface_segments, glue_surface_count}};
  for (const auto& [s, count] : kinds) {
    for (int32_t c = 1; c <= count; ++c) {
      const double per_area = creal(*s, c, 10);
      for (int32_t p = cint(*s, c, 2); p <= cint(*s, c, 3); ++p) {
        const int32_t* pi = pint(*s, p);
        const double* pr = preal(*s, p);
        add_face_mass(pi[0], &pr[3], 0.5 * per_area * pr[11], node_mass);
        add_face_mass(pi[1], &pr[6], 0.5 * per_area * pr[11], node_mass);
      }
    }
  }
}

void glue_surfaces_step() {
  if (glue_line_count == 0) energy_terms.glue_elastic_energy = energy_terms.glue_fracture_energy = 0.0;
  if (glue_surface_count == 0) return;
  timer_start(timer_external_forces);
  glue_step(surface_segments, glue_surface_count, glue_surface_point, surface_sums);
  timer_stop(timer_external_forces);
  if (output_enabled == 0 || !history_output_due()) return;
  std::FILE* file = output_units[glue_surface_unit].file;
  if (file == nullptr) return;
  for (int32_t c = 1; c <= glue_surface_count; ++c) {
    const CommandSums& s = surface_sums[static_cast<size_t>(c - 1)];
    const double values[8] = {std::sqrt(dot3(s.force, s.force)), s.force[0], s.force[1], s.force[2],
                              s.connected_area, s.elastic, creal(surface_segments, c, 8), s.largest_damage};
    write_connector_row(file, exponent_field(sim_time, 13, 5), cint(surface_segments, c, 1), values);
  }
}
