/*
 * Each query turns an element, given by its index and family code, into an offset in the work
 * arrays ia and ra and reads the value there. The exported functions first pass through
 * element_exists or point_exists, which keep a bad index or code away from the tables; shells then
 * branch off to their own segments, and solids go through family_segments. The setters and
 * element_cluster_id check the family code alone, so their callers must supply valid indices.
 * Offsets are zero-based while elements, points and nodes count from 1, hence the many "- 1"
 * terms.
 */
#include "database/element_queries.h"

#include <cstddef>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "maths/ip_shape_tables.h"
#include "state/family_codes.h"
#include "state/setup_counts.h"
#include "state/run_control.h"

namespace {

// Whether (e, f) names an existing solid element, or shell.
bool solid_exists(int32_t e, int32_t f) {
  // The family test must come first: it keeps a foreign code such as 100 from being used as an
  // index into element_count.
  return is_solid_family(f) && e >= 1 && e <= element_count[f];
}

bool element_exists(int32_t e, int32_t f) {
  return solid_exists(e, f) || (f == family_shell && e >= 1 && e <= n_shells);
}

// Whether (e, f, ip) names an existing point; the single-point tetrahedron
// accepts any point index.
bool point_exists(int32_t e, int32_t f, int32_t ip) {
  // Existence is tested first so that points_per_element is indexed only with a solid code.
  return solid_exists(e, f) && (f == family_tetl || (ip >= 1 && ip <= points_per_element[f]));
}

// Position in ra of the volume of point ip of a solid element.
int64_t point_volume_at(int64_t start, int32_t e, int32_t f, int32_t ip) {
  // The points of one element lie side by side: with 8 points per element, point 2 of element 3 is
  // at start + 2 * 8 + 1 = start + 17. The cast makes the product 64-bit before it can overflow.
  return start + static_cast<int64_t>(e - 1) * points_per_element[f] + (f == family_tetl ? 0 : ip - 1);
}

// Makes no check of its own: the callers have established that the element exists and have dealt
// with shells.
double element_volume_sum(int64_t start, int32_t e, int32_t f) {
  const int32_t p = points_per_element[f];
  const int64_t at = start + static_cast<int64_t>(e - 1) * p;
  double sum = 0.0;
  for (int32_t i = 0; i < p; ++i) sum += ra[at + i];
  return sum;
}

// Shape-value sum over the element's nodes of the coordinates in `coords`.
void point_coordinates(int32_t e, int32_t f, int32_t ip, int64_t coords, double xyz[3]) {
  // Cleared before the check, so that a rejected point leaves (0, 0, 0) and not the caller's old
  // values.
  xyz[0] = xyz[1] = xyz[2] = 0.0;
  if (!point_exists(e, f, ip)) return;
  const int32_t p = points_per_element[f];
  const int32_t i = f == family_tetl ? 1 : ip;
  const double* table = ip_shape_value_table(f);
  const int64_t nodes = element_node_slot(e, f);
  for (int32_t k = 1; k <= nodes_per_element[f]; ++k) {
    // The table holds the values of node 1 at the p points, then those of node 2, and so on: with
    // p = 8, node 3 at point 2 is entry 2 * 8 + 2 - 1 = 17.
    const double value = table[static_cast<int64_t>(k - 1) * p + i - 1];
    // Node numbers start at 1 with three doubles each, so node 5 has its x, y and z at coords + 12
    // to coords + 14.
    const int64_t at = coords + 3 * static_cast<int64_t>(ia[nodes + k - 1] - 1);
    for (int d = 0; d < 3; ++d) xyz[d] += value * ra[at + d];
  }
}

// Weight of point ip where runs of points share one weight: run g ends at
// point last[g].
template <size_t N>
double grouped_weight(int32_t ip, const int32_t (&last)[N], const double (&weights)[N]) {
  // The search stops at the last run, so a point number beyond it takes the last weight instead of
  // reading past the arrays. With runs ending at 8, 20, 26 and 27, point 21 passes the first two
  // and gets the third weight.
  size_t g = 0;
  while (g + 1 < N && ip > last[g]) ++g;
  return weights[g];
}

}  // namespace

void ELEMENT_NODES(const int32_t* element, const int32_t* family, int32_t* nodes) {
  const int32_t e = *element;
  const int32_t f = *family;
  if (!element_exists(e, f)) return;
  const int64_t at = element_node_slot(e, f);
  for (int32_t k = 0; k < element_node_count(f); ++k) nodes[k] = ia[at + k];
}

int32_t ELEMENT_I2U(const int32_t* element, const int32_t* family) {
  const int32_t e = *element;
  const int32_t f = *family;
  // Answered before the existence test, which knows only solids and shells and would turn a rebar
  // truss into 0.
  if (f == family_rebar) return e;
  if (!element_exists(e, f)) return 0;
  if (f == family_shell) return ia[ip_shell_i2u + e - 1];
  return ia[*family_segments[f].i2u + e - 1];
}

void ELEMENT_NEIGHBOR_LIST(const int32_t* element, const int32_t* family, int32_t* neighbours,
                           int32_t* count) {
  const int32_t e = *element;
  const int32_t f = *family;
  *count = 0;
  if (!element_exists(e, f)) return;
  const int64_t nodes = element_node_slot(e, f);
  int32_t n = 0;
  for (int32_t k = 0; k < element_corner_count(f); ++k) {
    const int32_t node = ia[nodes + k];
    // A node number outside 1..n_nodes has no entry in the connectivity index and is passed over.
    if (node < 1 || node > n_nodes) continue;
    // Pairs first to after - 1 belong to this node, so the index needs one entry beyond the last
    // node. Pairs count from 1 and take two integers: first = 4 and after = 6 give pairs 4 and 5,
    // at offsets 6, 7 and 8, 9.
    const int32_t first = ia[ip_node_ccon1 + node - 1];
    const int32_t after = ia[ip_node_ccon1 + node];
    for (int32_t b = first; b < after; ++b) {
      const int32_t other = ia[ip_node_ccon2 + 2 * static_cast<int64_t>(b) - 2];
      const int32_t other_family = ia[ip_node_ccon2 + 2 * static_cast<int64_t>(b) - 1];
      if (other == e && other_family == f) continue;
      // An element that shares an edge or a face is met again at each shared corner, so the pairs
      // written so far are searched before one is added.
      bool listed = false;
      for (int32_t m = 0; m < n && !listed; ++m) {
        listed = neighbours[2 * m] == other && neighbours[2 * m + 1] == other_family;
      }
      if (listed) continue;
      // The count is stored with every pair added, so leaving here still reports a full and valid
      // list.
      if (n == element_neighbor_list_capacity) return;
      neighbours[2 * n] = other;
      neighbours[2 * n + 1] = other_family;
      *count = ++n;
    }
  }
}

void IP_COORD(const int32_t* element, const int32_t* family, const int32_t* point, double* xyz) {
  point_coordinates(*element, *family, *point, ip_node_coord, xyz);
}

void ip_coord_initial(int32_t e, int32_t f, int32_t ip, double xyz[3]) {
  point_coordinates(e, f, ip, ip_node_ini_coord, xyz);
}

double ELEMENT_VOLUME(const int32_t* element, const int32_t* family) {
  const int32_t e = *element;
  const int32_t f = *family;
  if (!element_exists(e, f)) return 0.0;
  if (f == family_shell) return ra[ip_shell_volume + e - 1];
  return element_volume_sum(*family_segments[f].volume, e, f);
}

double ELEMENT_INIVOL(const int32_t* element, const int32_t* family) {
  const int32_t e = *element;
  const int32_t f = *family;
  if (!element_exists(e, f)) return 0.0;
  // Shells keep no initial volume of their own.
  if (f == family_shell) return ra[ip_shell_volume + e - 1];
  return element_volume_sum(*family_segments[f].inivol, e, f);
}

double IP_VOLUME(const int32_t* element, const int32_t* family, const int32_t* point) {
  const int32_t e = *element;
  const int32_t f = *family;
  if (!point_exists(e, f, *point)) return 0.0;
  return ra[point_volume_at(*family_segments[f].volume, e, f, *point)];
}

double IP_INITIAL_VOLUME(const int32_t* element, const int32_t* family, const int32_t* point) {
  const int32_t e = *element;
  const int32_t f = *family;
  if (!point_exists(e, f, *point)) return 0.0;
  return ra[point_volume_at(*family_segments[f].inivol, e, f, *point)];
}

// Only the family code is checked; e must already lie within the family.
int32_t element_cluster_id(int32_t e, int32_t f) {
  if (!is_solid_family(f)) return 0;
  return ia[*family_segments[f].cluster_id + e - 1];
}

// The weights of a family add up to 1 apart from the rounding of the constants: for hexq, 0.125 *
// (8 * 0.1715 + 12 * 0.2743 + 6 * 0.439 + 0.7023) is 0.99999.
double element_ip_weight(int32_t ip, int32_t f) {
  switch (f) {
    case family_tetl: return 1.0;
    case family_hexl: return 0.125;
    case family_tetq: return 6.0 * 0.041667;
    case family_hexq: {
      static constexpr int32_t last[] = {8, 20, 26, 27};
      static constexpr double w[] = {0.1715, 0.2743, 0.439, 0.7023};
      return 0.125 * grouped_weight(ip, last, w);
    }
    case family_tetc: {
      static constexpr int32_t last[] = {4, 10};
      static constexpr double w[] = {0.032917, 0.0058333};
      return 6.0 * grouped_weight(ip, last, w);
    }
    case family_hexc: {
      static constexpr int32_t last[] = {8, 32, 56, 64};
      // The f suffix rounds each weight to single precision before it is widened to double, so
      // dropping it changes the results in their later digits.
      static constexpr double w[] = {0.0421f, 0.0789f, 0.1479f, 0.2774f};
      return 0.125 * grouped_weight(ip, last, w);
    }
    case family_pril: return 1.0 / 6.0;
    case family_priq: {
      static constexpr int32_t last[] = {6, 9};
      static constexpr double w[] = {5.0 / 54.0, 8.0 / 54.0};
      return grouped_weight(ip, last, w);
    }
    case family_pric: {
      // Points 7, 10 and 15-18 share one weight, 8, 9 and 11-14 another.
      static constexpr int32_t last[] = {6, 7, 9, 10, 14, 18, 24, 26, 28};
      static constexpr double w[] = {0.021904277f, 0.023026973f, 0.041065313f,
                                     0.023026973f, 0.041065313f, 0.023026973f,
                                     0.043170102f, 0.03913367f,  0.07336633f};
      return grouped_weight(ip, last, w);
    }
    default: return 0.0;
  }
}

// Writes without a range check on e or ip, so the caller must name an existing element and point.
// For tetl the point number is ignored, as in the reading queries.
void element_ip_volume_set(int32_t e, int32_t f, int32_t ip, double value) {
  if (!is_solid_family(f)) return;
  ra[point_volume_at(*family_segments[f].volume, e, f, ip)] = value;
}

void element_ip_initial_volume_set(int32_t e, int32_t f, int32_t ip, double value) {
  if (!is_solid_family(f)) return;
  ra[point_volume_at(*family_segments[f].inivol, e, f, ip)] = value;
}
