/*
 * Builds exact truncated cones in two stages. The first appends a card's end points, radii and
 * part as a new record and raises efc_record_count. The second walks the counted records, derives
 * the solid's mass properties and a right-handed local frame, and writes them into the same
 * records. It needs the parts' materials in place, and works only from the stored ends and radii,
 * so a repeated run gives the same result.
 */
#include "loads/cone_records.h"

#include <cmath>

#include "database/element_relations.h"
#include "database/work_arrays.h"
#include "loads/cone_contact.h"
#include "maths/vector_routines.h"

namespace {

constexpr int32_t record_width = 100;
constexpr int32_t kind_cone = 5;
constexpr double pi_over_3 = 1.0471975511965976;
constexpr int32_t density_parameter = 1;

// Records count from 1, so real n of a record sits at offset n - 1 from its start. The product is
// formed in 64 bits.
int64_t ints_of(int32_t record) { return ip_efc_idata + record_width * int64_t{record - 1}; }
int64_t reals_of(int32_t record) { return ip_efc_rdata + record_width * int64_t{record - 1}; }

// A unit vector perpendicular to the unit axis a, from its components.
void perpendicular(const double a[3], double e1[3]) {
  const double x = std::fabs(a[0]), y = std::fabs(a[1]), z = std::fabs(a[2]);
  const double smallest = std::fmin(x, std::fmin(y, z));
  // A component counts as the smallest only when it is not negative.
  const auto is_smallest = [smallest](double c) { return c >= 0.0 && c == smallest; };
  // The largest component always enters the swapped pair, so e1 cannot vanish for a unit axis,
  // whichever inner branch runs. For a = (0, 0, 1) the last test holds and e1 = (-1, 0, 0).
  if (x >= y && x >= z) {
    if (is_smallest(a[1])) {
      e1[0] = a[2]; e1[1] = 0.0; e1[2] = -a[0];
    } else {
      e1[0] = a[1]; e1[1] = -a[0]; e1[2] = 0.0;
    }
  } else if (y >= z) {
    if (is_smallest(a[0])) {
      e1[0] = -a[1]; e1[1] = a[0]; e1[2] = 0.0;
    } else {
      e1[0] = 0.0; e1[1] = a[2]; e1[2] = -a[1];
    }
  } else if (is_smallest(a[0])) {
    e1[0] = -a[2]; e1[1] = 0.0; e1[2] = a[0];
  } else {
    e1[0] = 0.0; e1[1] = -a[2]; e1[2] = a[1];
  }
  double length = 0.0;
  normalize3(e1, length);
}

}  // namespace

void cone_record_add(const double card[8], const double o[3], const double a1[3], const double a2[3],
                     const double a3[3], int32_t part) {
  const int32_t k = ++efc_record_count;
  const int64_t ints = ints_of(k), reals = reals_of(k);
  ia[ints] = kind_cone;
  ia[ints + 1] = part;
  for (int end = 0; end < 2; ++end) {
    const double* x = &card[3 * end];
    for (int c = 0; c < 3; ++c)
      ra[reals + 3 * end + c] = o[c] + (x[0] - o[0]) * a1[c] + (x[1] - o[1]) * a2[c] + (x[2] - o[2]) * a3[c];
  }
  ra[reals + 6] = card[6];
  ra[reals + 7] = card[7] == 0.0 ? card[6] : card[7];
}

void cone_geometry_mass_properties() {
  for (int32_t k = 1; k <= efc_record_count; ++k) {
    const int32_t part = ia[ints_of(k) + 1];
    const int64_t r = reals_of(k);
    double a[3] = {ra[r + 3] - ra[r], ra[r + 4] - ra[r + 1], ra[r + 5] - ra[r + 2]};
    double length = 0.0;
    normalize3(a, length);
    double e1[3], e2[3];
    perpendicular(a, e1);
    cross3(a, e1, e2);
    const double r0 = ra[r + 6], r1 = ra[r + 7];
    // Without a part or material the density is 0: mass and inertia become 0, while the centroid
    // and frame are still filled.
    const int32_t material = part > 0 ? part_material(part) : 0;
    const double rho = material > 0 ? ra[ip_mat_parm + 100 * int64_t{material - 1} + density_parameter - 1] : 0.0;
    const double c = r0 * r0 + r0 * r1 + r1 * r1;
    const double mass = rho * length * pi_over_3 * c;
    // Distance of the centroid from P0 over the length.
    const double d = (r0 * r0 + 2.0 * r0 * r1 + 3.0 * r1 * r1) / (4.0 * c);
    const double j = 3.0 * (std::pow(r0, 4) + std::pow(r0, 3) * r1 + r0 * r0 * r1 * r1 + r0 * std::pow(r1, 3) +
                            std::pow(r1, 4));
    const double axial = mass * j / (10.0 * c);
    // The first term is the inertia about P0; subtracting mass (d length)^2 moves it to the
    // centroid. With r0 = r1 = r the result is mass (r^2 / 4 + length^2 / 12), and axial is mass
    // r^2 / 2.
    const double transverse =
        mass * (j + 2.0 * length * length * (r0 * r0 + 3.0 * r0 * r1 + 6.0 * r1 * r1)) / (20.0 * c) -
        mass * (d * length) * (d * length);
    // Real 9 is the weight of P0 in the centroid, as the cone contact and
    // the rigid-body motion read it.
    ra[r + 8] = 1.0 - d;
    ra[r + 20] = mass;
    for (int q = 0; q < 3; ++q) {
      ra[r + 21 + q] = ra[r + q] + d * (ra[r + 3 + q] - ra[r + q]);
      ra[r + 24 + q] = a[q];
      ra[r + 27 + q] = e1[q];
      ra[r + 30 + q] = e2[q];
    }
    for (int q = 0; q < 9; ++q) ra[r + 33 + q] = 0.0;
    ra[r + 33] = axial;
    ra[r + 37] = transverse;
    ra[r + 41] = transverse;
  }
}
