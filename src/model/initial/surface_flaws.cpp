/*
 * Places random flaws on the outer surface of glass parts. For each entry the nodes of the chosen
 * entity are marked, exterior faces with marked corners are selected, and the integration points
 * next to those faces sample one flaw per face through sample_surface_flaw. A point keeps its
 * largest flaw, whose size, plane normal and aspect value go into its history, and the entry's
 * totals are reported. The draws come from one shared random stream, so the order of entries,
 * elements, points and faces decides which flaw lands where.
 */
#include "model/initial/surface_flaws.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "numerics/random_stream.h"
#include "model/geometry/entity_selection.h"
#include "model/setup_support.h"
#include "numerics/curves/record_text.h"
#include "state/material_type_codes.h"
#include "state/mesh_counts.h"
#include "maths/vector_routines.h"
#include "report/input_errors.h"
#include "report/report_writers.h"

namespace {

// Points per element that take part, by family code.
constexpr int32_t flaw_points[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};

// Message for an entity that does not exist; 0 means the type has none, and the caller then raises
// no error.
int32_t missing_entity_message(int32_t type) {
  switch (type) {
    case entity_part: return 1;
    case entity_part_set: return 2;
    case entity_geometry_set: return 89;
    case entity_geometry: return 5;
    default: return 0;
  }
}

void report_entry(int32_t k, int32_t id, int32_t type, int32_t entity, double total, int32_t flaws,
                  const double* reals) {
  // The heading belongs to the first entry only, so entries must be reported in order from 1.
  if (k == 1) {
    report_int("[ RANDOM SURFACE FLAWS ]", 0, 24, 0);
    report_blank_line();
  }
  report_int(label_text("COMMAND ID"), id, label_width, 10);
  report_text(label_text("Entity type"), entity_type_name(type), label_width);
  report_int(label_text("Entity ID"), entity, label_width, 10);
  report_real(label_text("Total area"), total, label_width);
  report_int(label_text("Number of flaws"), flaws, label_width, 10);
  report_real(label_text("rho"), reals[0], label_width);
  report_real(label_text("A_jumbo"), reals[1], label_width);
  report_real(label_text("a_max"), reals[2], label_width);
  report_real(label_text("ac_ratio"), reals[3], label_width);
  report_blank_line();
}

}  // namespace

void sample_surface_flaw(double rho, double area, double share, double a_max, const double n[3], double& best,
                         double normal[3]) {
  const float r = random_draw();
  double size = a_max;
  // A share as large as the reference area takes the largest flaw; below it
  // the size follows the extreme-value law of the largest flaw on the share.
  if (share < area) {
    const double ln_r = std::log(r);
    // With share / area = 0.5 and rho A = 100, a draw of 0.01 gives ln r / ln 0.5 = 6.64, whose
    // logarithm 1.89 over ln 100 = 4.61 is 0.41, so the size is 0.59 a_max. A draw of 0.5 or more
    // makes the logarithm zero or negative, and max then caps the size at a_max.
    size = a_max - std::max(0.0, a_max * std::log(ln_r / std::log(1.0 - share / area)) / std::log(rho * area));
  }
  // Written as a negation so that a size that is not a number is turned away too. The second draw
  // is made only for a new largest flaw, so the number of draws used depends on the sizes found.
  if (!(size > best)) return;
  best = size;
  const double theta = std::numbers::pi * random_draw();
  double t[3];
  const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  // Builds a tangent by swapping two components of n and negating one, which makes the dot product
  // with n zero. Including the largest component keeps its length away from zero: n = (1, 0, 0)
  // gives (0, -1, 0).
  if (ax >= ay && ax >= az) {
    t[0] = n[1], t[1] = -n[0], t[2] = 0.0;
  } else if (ay >= az) {
    t[0] = 0.0, t[1] = n[2], t[2] = -n[1];
  } else {
    t[0] = -n[2], t[1] = 0.0, t[2] = n[0];
  }
  double length = 0.0;
  normalize3(t, length);
  // theta = 0 leaves the flaw normal along the surface normal, and pi / 2 lays it in the surface.
  for (int32_t d = 0; d < 3; ++d) normal[d] = std::cos(theta) * n[d] + std::sin(theta) * t[d];
}

void init_flaw_surface_random() {
  const int32_t entries = entries_of(command_initial_flaw_surface);
  if (entries == 0) return;
  set_error_context(0, 0, 0, 0);
  std::vector<int32_t> marks(static_cast<size_t>(std::max(n_nodes, 1)), 0);
  // Indexed by the face number itself, so element 0 stays unused.
  std::vector<uint8_t> selected(static_cast<size_t>(n_faces) + 1, 0);
  for (int32_t k = 1; k <= entries; ++k) {
    const int32_t code = command_initial_flaw_surface;
    const int32_t id = entry_int(code, k, 1);
    int32_t type = entry_int(code, k, 2), entity = entry_int(code, k, 3);
    const double reals[4] = {entry_real(code, k, 1), entry_real(code, k, 2), entry_real(code, k, 3),
                             entry_real(code, k, 4)};
    const double rho = reals[0], area = reals[1], a_max = reals[2], ac_ratio = reals[3];
    // Without a positive reference area, or with rho A at most 1, the law
    // gives no size: such entries are refused.
    if (!(area > 0.0)) input_error(code, k, 2, 4, message_invalid_value, 1);
    // ln(rho A) is the divisor in the size law: it is zero at rho A = 1 and negative below. The
    // negated tests also refuse values that are not numbers.
    if (!(rho * area > 1.0)) input_error(code, k, 2, 3, message_invalid_value, 1);
    std::fill(marks.begin(), marks.end(), 0);
    std::fill(selected.begin(), selected.end(), 0);
    // The type and ID as entered are kept for the message and the report, since entity is read
    // back after the marking call, with -1 meaning not found.
    const int32_t requested_type = type, requested_id = entity;
    mark_entity_nodes(marks, type, entity, 0);
    if (entity == -1 && missing_entity_message(requested_type) != 0)
      input_error(code, k, 1, 2, missing_entity_message(requested_type), 1);
    for (int32_t face = 1; face <= n_faces; ++face) {
      if (ia[ip_face_ext + face - 1] == 0) continue;
      const int32_t* corners = &ia[face_record(face)];
      bool all = true;
      for (int32_t c = 0; c < 4 && all; ++c) {
        // A triangle has 0 as its fourth corner, and its third is then tested again.
        const int32_t node = corners[c] != 0 ? corners[c] : corners[2];
        all = node >= 1 && marks[static_cast<size_t>(node - 1)] != 0;
      }
      selected[static_cast<size_t>(face)] = all ? 1 : 0;
    }
    double total = 0.0;
    int32_t flaws = 0;
    for (int32_t f = 1; f <= 9; ++f) {
      for (int32_t e = 1; e <= element_count[f]; ++e) {
        for (int32_t p = 1; p <= flaw_points[f]; ++p) {
          int32_t faces[3] = {};
          double shares[3] = {};
          ip_external_face_area(e, f, p, faces, shares);
          double best = 0.0, normal[3] = {};
          for (const int32_t face : faces) {
            if (face == 0 || selected[static_cast<size_t>(face)] == 0) continue;
            if (element_material_type(e, f) != material_type_glass)
              input_error(code, k, 2, 2, message_invalid_material_type, 1);
            // A point's share is an equal part of the face: a third for odd face types, a quarter
            // for even ones. An area of 12 gives 4 or 3.
            const double share = ra[ip_face_area + face - 1] / (face_type(face) % 2 == 1 ? 3.0 : 4.0);
            total += share;
            // The stream is seeded just before its first use, and four draws are thrown away.
            // Changing that number would shift the sequence and alter the flaws sampled after it.
            if (random_seeded == 0) {
              random_seed_once();
              for (int32_t d = 0; d < 4; ++d) random_draw();
            }
            // best and normal carry over from face to face, so a point at an edge or corner ends
            // with the largest flaw of its faces.
            sample_surface_flaw(rho, area, share, a_max, &ra[ip_face_norm + 3 * int64_t{face - 1}], best, normal);
          }
          // Points with no selected face or no positive size keep their history and are not
          // counted, though their shares are already in the total area.
          if (!(best > 0.0)) continue;
          // History values 8 to 12 hold the size, the three components of the normal and the
          // aspect value, in that order.
          element_ip_history_set(e, f, p, 8, best);
          for (int32_t d = 0; d < 3; ++d) element_ip_history_set(e, f, p, 9 + d, normal[d]);
          element_ip_history_set(e, f, p, 12, ac_ratio);
          ++flaws;
        }
      }
    }
    report_entry(k, id, requested_type, requested_id, total, flaws, reals);
  }
}
