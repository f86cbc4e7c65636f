/*
 * Carries the damage of integration points over to the split records. The update walks the groups
 * record by record, reads the point's current damage and works with its difference from the value
 * stored at the previous visit. Interface records with a suitable damage law also search their own
 * group's faces for the nearest crack front, whose distance, extent and direction feed the growth
 * law. Stored damage, seen damage and the brittle law's point variable persist between calls, so
 * every update builds on the one before.
 */
#include "splitting/split_damage.h"

#include <algorithm>
#include <cmath>

#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/integration_point_state.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "output/regularization_stats.h"
#include "splitting/split_records.h"
#include "state/family_codes.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"
#include "state/split_counts.h"

using namespace split_records;

namespace {

// The eight points of a cubic hexahedron that share corner k's region.
constexpr int32_t cubic_corner_points[8][8] = {
    {1, 9, 16, 25, 33, 41, 49, 57},  {2, 10, 11, 27, 37, 42, 52, 58}, {3, 12, 13, 29, 38, 48, 51, 59},
    {4, 14, 15, 31, 36, 45, 50, 60}, {5, 17, 24, 26, 34, 44, 53, 61}, {6, 18, 19, 28, 40, 43, 54, 62},
    {7, 20, 21, 30, 39, 47, 55, 63}, {8, 22, 23, 32, 35, 46, 56, 64}};

constexpr int32_t damage_cockcroft_latham = 2, damage_brittle = 8;

// Material and k both count from 1 with 100 reals per material: material 2, k 80 reads offset 179.
double parameter(int32_t material, int32_t k) { return ra[ip_mat_parm + 100 * int64_t{material - 1} + k - 1]; }

// Cockcroft-Latham interface law: D grows by max(1, X) times the increment,
// X measuring the distance to the crack front against the fracture energy.
double energy_scaled(double D, double h, int32_t family, double Wc, double GI, double distance) {
  // A fracture energy that is not positive gives full damage at once, which also keeps the
  // division below away from zero.
  if (!(GI > 0.0)) return 1.0;
  const double scale = family == family_hexl ? 22.0 : family == family_hexc ? 8.0 : 25.0;
  const double X = std::sqrt(Wc * distance / GI) * scale;
  // With Wc * distance / GI = 0.01 and scale 25, X is 2.5, so D = 0.2 and h = 0.02 give 0.25.
  // Close to the front X drops below 1 and the plain increment applies.
  return std::min(1.0, D + std::max(1.0, X) * h);
}

}  // namespace

// Crosses the two diagonals, which gives a warped quadrilateral one mean normal. A triangle has no
// fourth corner; repeating the third makes the second diagonal an edge, and the product is still
// normal to its plane.
void split_records::face_diagonal_normal(int32_t face, double normal[3]) {
  const int32_t c1 = face_corner(face, 1), c2 = face_corner(face, 2), c3 = face_corner(face, 3);
  int32_t c4 = face_corner(face, 4);
  if (c4 == 0) c4 = c3;
  double a[3], b[3];
  for (int d = 0; d < 3; ++d) {
    a[d] = coord(c3)[d] - coord(c1)[d];
    b[d] = coord(c4)[d] - coord(c2)[d];
  }
  cross3(a, b, normal);
  double length = 0.0;
  normalize3(normal, length);
}

CrackFront nearest_crack_front(const double x[3], int64_t first_record, int64_t last_record) {
  CrackFront front;
  // The flag is read from the node's own record, which may lie outside the range searched, since
  // an edge's far end can belong to another group.
  const auto on_interface = [](int32_t node) {
    const int32_t r = record_of(node);
    return r != 0 && group_of(node) != 0 && field(r, 10) == 1;
  };
  for (int64_t r = first_record; r <= last_record; ++r) {
    for (int32_t k = 7; k <= 9; ++k) {
      const int32_t face = field(r, k);
      if (face == 0 || face_open(face) != 1) continue;
      const int32_t corners = face_corner(face, 4) != 0 ? 4 : 3;
      for (int32_t c = 1; c <= corners; ++c) {
        // The modulo closes the loop: after corner 4 of a quadrilateral, or 3 of a triangle, comes
        // corner 1.
        const int32_t a = face_corner(face, c), b = face_corner(face, c % corners + 1);
        if (!on_interface(a) || !on_interface(b)) continue;
        double e[3], to_x[3], across[3], length = 0.0;
        for (int d = 0; d < 3; ++d) {
          e[d] = coord(b)[d] - coord(a)[d];
          to_x[d] = x[d] - coord(a)[d];
        }
        normalize3(e, length);
        if (length == 0.0) continue;
        cross3(e, to_x, across);
        // Because e has unit length, this is the perpendicular distance to the infinite line
        // through the edge, not clipped at its end nodes.
        const double distance = std::sqrt(dot3(across, across));
        if (!(distance < front.distance)) continue;
        front.distance = distance;
        const double* n = ra + ip_face_norm + 3 * int64_t{face - 1};
        for (int d = 0; d < 3; ++d) front.normal[d] = n[d];
        // Depth of the face behind the edge: a 2 by 3 face met at its edge of length 3 gives 6 / 3
        // = 2.
        front.extent = ra[ip_face_area + face - 1] / length;
        cross3(front.normal, e, front.direction);
        const double* centre = ra + ip_face_center + 3 * int64_t{face - 1};
        double outward[3];
        for (int d = 0; d < 3; ++d) outward[d] = coord(a)[d] - centre[d];
        // The sign of the cross product depends on the corner order, so the vector from the face
        // centre to the edge decides which way is outward.
        if (dot3(front.direction, outward) < 0.0)
          for (double& v : front.direction) v = -v;
        double l = 0.0;
        normalize3(front.direction, l);
      }
    }
  }
  return front;
}

double split_record_point_damage(int64_t r) {
  const int32_t element = field(r, 4), family = field(r, 5), point = field(r, 6);
  if (family != family_hexc) return element_ip_damage_get(element, family, point);
  if (sim_time == 0.0 && point >= 1 && point <= 8) {
    double largest = 0.0;
    for (int32_t p : cubic_corner_points[point - 1]) largest = std::max(largest, element_ip_damage_get(element, family, p));
    return largest;
  }
  return std::max(element_ip_damage_get(element, family, point),
                  field(r, 11) != 0 ? element_ip_damage_get(element, family, field(r, 11)) : 0.0);
}

void accumulate_split_damage() {
  if (n_split_groups == 0) return;
  regularization_element_stats();
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    for (int64_t r = first(g); r <= last(g); ++r) {
      const int32_t element = field(r, 4), family = field(r, 5);
      int32_t point = field(r, 6);
      // Skipped records keep both their damage and their seen damage.
      if (point == 0 || element_fail_get(element, family) == 1) continue;
      const double g_now = split_record_point_damage(r);
      const double h = g_now - seen_damage(r);
      double D = damage(r), w = 1.0;
      if (field(r, 10) == 1) {
        const int32_t material = element_material(element, family);
        const int32_t type = static_cast<int32_t>(std::lround(parameter(material, 80)));
        if (type == damage_cockcroft_latham) {
          const double Wc = parameter(material, 82), GI = parameter(material, 83);
          if (GI != 0.0 && Wc != 0.0) {
            double x[3];
            IP_COORD(&element, &family, &point, x);
            const CrackFront front = nearest_crack_front(x, first(g), last(g));
            D = energy_scaled(D, h, family, Wc, GI, front.distance);
            // The law has already added its scaled increment, so a zero weight stops h from being
            // counted again below. Interface records that enter neither law keep w = 1 and grow
            // like plain ones.
            w = 0.0;
          }
        } else if (type == damage_brittle) {
          double x[3], stress[6], principal[3];
          IP_COORD(&element, &family, &point, x);
          const CrackFront front = nearest_crack_front(x, first(g), last(g));
          element_ip_stress_rotated(element, family, point, stress);
          EIGVAL_3X3_SYMM(stress, principal);
          const double s_max = principal[0];
          // Stress intensity has the form stress times sqrt(pi * length), here with the front
          // distance as length and a factor per element family. Without a front the distance of
          // 1e20 makes the critical stress Kc / a tiny.
          double a = std::sqrt(3.141592653589793 * front.distance) * 1.1716;
          if (family == family_hexl) a *= 1.37;
          else if (family == family_hexq) a *= 1.12;
          else if (family == family_hexc) a *= 1.1;
          const double Kc = parameter(material, 83), as = parameter(material, 85);
          const double K = s_max * a;
          if (material_type_of(material) == material_type_glass) element_ip_history_set(element, family, point, 13, std::max(0.0, K));
          // Time to cross the face extent at a third of the speed sqrt(parameter 2 / parameter 1).
          // Without a front the extent is 0, so tau is 0 and an overstressed point gets z = 1
          // immediately.
          const double tau = 3.0 * front.extent / std::sqrt(parameter(material, 2) / parameter(material, 1));
          double z = element_ip_dmgb_get(element, family, point);
          if (s_max > Kc / a) {
            if (!(tau > 0.0)) {
              z = 1.0;
            } else {
              const double Y = s_max / (Kc / a);
              // With time_step / tau = 0.1, z gains 0.1 a step when the exponent is 0, but 0.4
              // when Y = 2 and the exponent is 2. The cap of 3 limits how long z stays at 1 or
              // more after unloading: at most about 2 tau.
              z = std::min(3.0, z + time_step / tau * (as != 0.0 ? std::pow(Y, as) : 1.0));
            }
          } else {
            z = std::max(0.0, z - time_step / tau);
          }
          element_ip_dmgb_set(element, family, point, z);
          if (z >= 1.0) {
            // Directions are summed at the node's representative, with the number of contributions
            // in the fourth place, so records sharing a representative add to one entry.
            float* entry = crack_direction(representative(field(r, 1)));
            for (int d = 0; d < 3; ++d) entry[d] += static_cast<float>(front.direction[d]);
            entry[3] += 1.0f;
          }
          D = std::max(D + h, z);
          w = 0.0;
        }
      }
      // A plain record follows its point's damage one to one: it takes the
      // point's value itself, not the sum of the increments, whose round-off
      // can leave a fully damaged point's record a unit short of 1 and its
      // node unsplit (a record whose D no longer equals the damage it saw
      // keeps adding the increment).
      const bool follows_point = w == 1.0 && D == seen_damage(r);
      // Must come after h and follows_point, which both need the previous value.
      seen_damage(r) = g_now;
      damage(r) = follows_point ? g_now : D + w * h;
      if (damage(r) >= 1.0) group_field(g, 8) = 1;
    }
  }
}
