/*
 * Evaluates integrals and distances over lists of faces, read from the shared integer and real
 * work arrays. Volumes come from the divergence theorem, with area, centre and normal of each face
 * summed in one accumulator, and the volume rate from the velocities of the face nodes. The
 * distance query walks the bucket grid of exterior faces outwards from the point and measures the
 * candidate faces as one or two triangles. Array entries, faces, nodes and buckets are numbered
 * from 1, hence the many subtractions of 1.
 */
#include "numerics/curves/surface_builtins.h"

#include <algorithm>
#include <cmath>

#include "database/work_arrays.h"
#include "report/input_errors.h"
#include "maths/vector_routines.h"

namespace {

inline constexpr int32_t face_width = 6;

// The first four integers of a face are its corner nodes and the fifth its type; the product is
// widened to 64 bits before it can overflow.
int32_t face_node(int32_t face, int32_t corner) { return ia[ip_face_1 + face_width * int64_t{face - 1} + corner - 1]; }
int32_t face_type(int32_t face) { return face_node(face, 5); }
bool is_triangle_type(int32_t type) { return type == 1 || type == 3 || type == 5; }
double face_area(int32_t face) { return ra[ip_face_area + face - 1]; }
const double* face_center(int32_t face) { return &ra[ip_face_center + 3 * int64_t{face - 1}]; }
const double* face_normal(int32_t face) { return &ra[ip_face_norm + 3 * int64_t{face - 1}]; }
const double* node_coord(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }
const double* node_velocity(int32_t node) { return &ra[ip_node_velo + 3 * int64_t{node - 1}]; }

// Faces of geometry g: entries first..last of ip_geo_list. Entry g of
// ip_geo_buk0 counts the cells of the objects before g, so g's cells are
// that count + 1 up to entry g + 1 (a part object has a grid of cells).
void geometry_faces(int32_t g, int64_t& first, int64_t& last) {
  // With entries 4 and 7 the geometry owns cells 5 to 7, so its faces run from the start of cell 5
  // to one before the start of cell 8.
  const int32_t cells_before = ia[ip_geo_buk0 + g - 1];
  const int32_t cells_through = ia[ip_geo_buk0 + g];
  first = ia[ip_geo_list_ptr + cells_before];
  last = ia[ip_geo_list_ptr + cells_through] - 1;
}
int32_t geometry_face(int64_t entry) { return ia[ip_geo_list + entry - 1]; }
int32_t geometry_id(int32_t g) { return ia[ip_geo_idata + 10 * int64_t{g - 1}]; }

// Sums of the divergence-theorem integrals over a list of faces.
struct SurfaceSums {
  double area = 0.0;
  double centre[3] = {0.0, 0.0, 0.0};   // sum of A c
  double normal[3] = {0.0, 0.0, 0.0};   // sum of A n
  double moment[3] = {0.0, 0.0, 0.0};   // sum of A c_i n_i
  void add(int32_t face) {
    const double a = face_area(face);
    const double* c = face_center(face);
    const double* n = face_normal(face);
    area += a;
    for (int d = 0; d < 3; ++d) {
      centre[d] += a * c[d];
      normal[d] += a * n[d];
      // On a closed surface with outward normals each component equals the volume. For a unit cube
      // at the origin only the face x = 1 adds to the first one, 1 * 1 * 1 = 1.
      moment[d] += a * c[d] * n[d];
    }
  }
};

// The exterior-face bucket grid.
struct BucketGrid {
  int32_t n[3];
  double low[3];
  double size[3];
  double smallest, largest;
  BucketGrid() {
    for (int d = 0; d < 3; ++d) {
      n[d] = ia[ip_face_ext_nbuk + d];
      low[d] = ra[ip_face_ext_bound + d];
      size[d] = (ra[ip_face_ext_bound + 3 + d] - low[d]) / n[d];
    }
    smallest = std::min({size[0], size[1], size[2]});
    largest = std::max({size[0], size[1], size[2]});
  }
  // A grid the ring search can walk: buckets in every direction, of
  // positive finite size.
  bool usable() const {
    // Must be tested before the sizes are used: a bucket count of 0 has already been divided by in
    // the constructor, and a size of 0 would keep the search ring from growing.
    return n[0] >= 1 && n[1] >= 1 && n[2] >= 1 && smallest > 0.0 && std::isfinite(largest);
  }
  int64_t bucket(int32_t i, int32_t j, int32_t k) const {
    // The first index runs fastest. In a 4 x 3 x 2 grid bucket (2, 3, 2) is number 2 + 4 * 2 + 12
    // * 1 = 22.
    return i + int64_t{n[0]} * (j - 1) + int64_t{n[0]} * n[1] * (k - 1);
  }
};

// Centre distance of bucket (i, j, k) from the point at relative bucket
// coordinates r.
double bucket_distance(const BucketGrid& grid, const double r[3], const int32_t index[3]) {
  double sum = 0.0;
  for (int d = 0; d < 3; ++d) {
    // Bucket i spans relative coordinates i - 1 to i, so its centre is at i - 0.5. From r = 1.5
    // the centre of bucket 3 is exactly one bucket size away.
    const double offset = (index[d] - r[d] - 0.5) * grid.size[d];
    sum += offset * offset;
  }
  return std::sqrt(sum);
}

// Whether the direction filter lets face f through.
bool faces_the_direction(int32_t f, const double p[3], const double d[3]) {
  const int32_t n4 = face_node(f, 4);
  const int32_t corners = n4 == 0 ? 3 : 4;
  double c[3] = {0.0, 0.0, 0.0};
  for (int32_t k = 1; k <= corners; ++k) {
    const double* x = node_coord(face_node(f, k));
    for (int e = 0; e < 3; ++e) c[e] += x[e] / corners;
  }
  const double to_point[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  // A positive product means that the face centre lies behind the point as seen along d.
  if (dot3(to_point, d) > 0.0) return false;
  const double* x1 = node_coord(face_node(f, 1));
  const double* x2 = node_coord(face_node(f, 2));
  const double* x3 = node_coord(face_node(f, 3));
  const double* x4 = n4 == 0 ? x3 : node_coord(n4);
  // The cross product of the diagonals is normal to the face. With x4 set to x3 for a triangle,
  // the same formula gives its normal in the order of its corners.
  const double a[3] = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
  const double b[3] = {x4[0] - x2[0], x4[1] - x2[1], x4[2] - x2[2]};
  double m[3];
  cross3(a, b, m);
  double length = 0.0;
  normalize3(m, length);
  // Both vectors have unit length here, so the product is a cosine: the normal may lean at most
  // about 72.5 degrees away from d.
  return dot3(m, d) >= 0.3;
}

double face_distance(int32_t f, const double p[3]) {
  double nearest[3];
  double distance = 1e10;
  const double* x1 = node_coord(face_node(f, 1));
  const double* x3 = node_coord(face_node(f, 3));
  point_triangle_distance(x1, node_coord(face_node(f, 2)), x3, p, nearest, distance);
  // A four-cornered face is split along the diagonal from corner 1 to corner 3; the running
  // minimum keeps the smaller of the two distances.
  if (!is_triangle_type(face_type(f))) {
    point_triangle_distance(x1, x3, node_coord(face_node(f, 4)), p, nearest, distance);
  }
  return distance;
}

}  // namespace

double geometry_volume(int32_t geometry_id_wanted, int32_t which) {
  for (int32_t g = 1; g <= geometry_count; ++g) {
    if (geometry_id(g) != geometry_id_wanted) continue;
    // The two variants of which have separate cache entries, and 0 means not yet computed. A
    // stored volume is returned unchanged until something sets its entry back to 0.
    double& cache = ra[ip_geo_rdata + 10 * int64_t{g - 1} + (which == 0 ? 1 : 0)];
    if (cache != 0.0) return std::fabs(cache);
    int64_t first = 0, last = 0;
    geometry_faces(g, first, last);
    SurfaceSums s;
    for (int64_t entry = first; entry <= last; ++entry) s.add(geometry_face(entry));
    const double centroid_x = s.centre[0] / s.area;
    // Measuring x from the face centroid changes nothing on a closed surface, whose normals sum to
    // 0, but keeps a gap from adding an error that grows with distance from the origin. A unit
    // cube from x = 100 to 101 without its far face gives |-100 + 100.4| = 0.4 instead of 100.
    const double volume = std::fabs(s.moment[0] - centroid_x * s.normal[0]);
    // The area-weighted normals of a closed surface cancel; the error is raised when even the
    // smallest component exceeds a tenth of the area.
    const double closure =
        std::min({std::fabs(s.normal[0]), std::fabs(s.normal[1]), std::fabs(s.normal[2])}) / s.area;
    if (closure > 0.1) {
      report_run_time_error(which == 0 ? RunTimeMessage::surface_integral_vol_geo
                                       : RunTimeMessage::surface_integral_vol_geo0,
                            0);
    }
    cache = volume;
    return volume;
  }
  return 0.0;
}

double geometry_volume_rate(int32_t geometry_id_wanted) {
  double rate = 0.0;
  for (int32_t g = 1; g <= geometry_count; ++g) {
    // Every geometry with this ID contributes to the rate, whereas geometry_volume returns at the
    // first match.
    if (geometry_id(g) != geometry_id_wanted) continue;
    int64_t first = 0, last = 0;
    geometry_faces(g, first, last);
    for (int64_t entry = first; entry <= last; ++entry) {
      const int32_t f = geometry_face(entry);
      const int32_t corners = is_triangle_type(face_type(f)) ? 3 : 4;
      double v[3] = {0.0, 0.0, 0.0};
      for (int32_t k = 1; k <= corners; ++k) {
        const double* u = node_velocity(face_node(f, k));
        for (int d = 0; d < 3; ++d) v[d] += u[d] / corners;
      }
      // A face moving along its normal lowers the result: area 2 with a mean normal velocity of 3
      // adds -6. The mean of the corner velocities stands for the whole face.
      rate -= face_area(f) * dot3(v, face_normal(f));
    }
  }
  return rate;
}

double face_set_volume(int32_t n) {
  if (n < 1 || n > face_set_count) return 0.0;
  SurfaceSums s;
  for (int64_t entry = ia[ip_face_set_ptr + n - 1]; entry <= ia[ip_face_set_ptr + n] - 1; ++entry) {
    s.add(ia[ip_face_set_list + entry - 1]);
  }
  const double vx = std::fabs(s.moment[0]), vy = std::fabs(s.moment[1]), vz = std::fabs(s.moment[2]);
  const double dxy = std::fabs(vx - vy), dyz = std::fabs(vy - vz), dzx = std::fabs(vz - vx);
  // The two closest of the three volume estimates are kept and averaged; this default is the pair
  // z, x. Estimates 10, 9.8 and 4 keep 10 and 9.8, whose ratio 0.98 passes the check below, and
  // give 9.9.
  double a = vz, b = vx;
  if (dxy <= dyz && dxy <= dzx) {
    a = vx;
    b = vy;
  } else if (dyz <= dzx) {
    a = vy;
    b = vz;
  }
  if (std::min(a, b) / std::max(a, b) < 0.9) {
    report_run_time_error(RunTimeMessage::surface_integral_volfs, 0);
  }
  return 0.5 * (a + b);
}

void distance_to_surface(const double point[3], double& distance, int32_t direction,
                         const double* args, int32_t& face) {
  // The incoming distance is an upper limit that the caller must set: only a nearer face replaces
  // it. If none does, distance stays as it was and face is 0.
  face = 0;
  const BucketGrid grid;
  if (!grid.usable()) return;
  double r[3];
  int32_t lo[3], hi[3];
  for (int d = 0; d < 3; ++d) {
    r[d] = (point[d] - grid.low[d]) / grid.size[d];
    // A point too far from the grid (or not a number) finds no face.
    if (!(std::fabs(r[d]) < 1e6)) return;
    // A relative coordinate of 2.3 is in bucket 3, so the window starts as 2 to 4. For a point
    // outside the grid the window can start empty, and it grows towards the grid round by round.
    // The limit on r above also keeps this conversion within 32 bits.
    const int32_t cell = static_cast<int32_t>(std::trunc(1.0 + r[d]));
    lo[d] = std::max(cell - 1, 1);
    hi[d] = std::min(cell + 1, grid.n[d]);
  }
  double unit[3] = {0.0, 0.0, 0.0};
  // args is read only for direction 1, so other callers need not supply it.
  if (direction == 1) {
    for (int d = 0; d < 3; ++d) unit[d] = args[d];
    double length = 0.0;
    normalize3(unit, length);
  }
  // Farthest bucket centre: once the ring has passed it with the whole grid
  // in the window, no face can qualify any more.
  double farthest = 0.0;
  // The three bits of corner choose the first or last bucket in each direction. The bucket centre
  // farthest from any point is at one of these eight corners.
  for (int32_t corner = 0; corner < 8; ++corner) {
    const int32_t index[3] = {corner & 1 ? grid.n[0] : 1, corner & 2 ? grid.n[1] : 1,
                              corner & 4 ? grid.n[2] : 1};
    farthest = std::max(farthest, bucket_distance(grid, r, index));
  }
  for (int64_t round = 1;; ++round) {
    const double ring = round * grid.smallest;
    bool found = false;
    for (int32_t i = lo[0]; i <= hi[0]; ++i) {
      for (int32_t j = lo[1]; j <= hi[1]; ++j) {
        for (int32_t k = lo[2]; k <= hi[2]; ++k) {
          const int32_t index[3] = {i, j, k};
          const double centre_distance = bucket_distance(grid, r, index);
          // Only centres in the shell between ring - largest and ring are examined. The ring
          // advances by the smallest bucket size, so successive shells leave no gap, though a
          // bucket may be visited in more than one round.
          if (centre_distance > ring || centre_distance < ring - grid.largest) continue;
          const int64_t b = grid.bucket(i, j, k);
          for (int64_t entry = ia[ip_face_ext_ptr + b - 1]; entry <= ia[ip_face_ext_ptr + b] - 1; ++entry) {
            const int32_t f = ia[ip_face_ext_buk + entry - 1];
            if (direction == 1 && !faces_the_direction(f, point, unit)) continue;
            const double d = face_distance(f, point);
            if (d < distance) {
              distance = d;
              face = f;
              found = true;
            }
          }
        }
      }
    }
    // The check comes after the loops, so all buckets of the current shell have been compared
    // before the search stops.
    if (found) return;
    const bool whole_grid = lo[0] == 1 && lo[1] == 1 && lo[2] == 1 && hi[0] == grid.n[0] &&
                            hi[1] == grid.n[1] && hi[2] == grid.n[2];
    if (whole_grid && ring - grid.largest > farthest) return;
    // Growing by one bucket per side keeps pace with the ring, which grows by the smallest bucket
    // size, so every centre within the ring is inside the window.
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::max(lo[d] - 1, 1);
      hi[d] = std::min(hi[d] + 1, grid.n[d]);
    }
  }
}

void point_triangle_distance(const double x1[3], const double x2[3], const double x3[3],
                             const double p[3], double nearest[3], double& running_min) {
  // Nearest point by the region of p among the triangle's corners, edges
  // and face (barycentric tests on the edge vectors).
  double ab[3], ac[3], ap[3];
  for (int d = 0; d < 3; ++d) {
    ab[d] = x2[d] - x1[d];
    ac[d] = x3[d] - x1[d];
    ap[d] = p[d] - x1[d];
  }
  auto set = [&](const double* base, const double* edge, double t) {
    for (int d = 0; d < 3; ++d) nearest[d] = base[d] + t * (edge ? edge[d] : 0.0);
  };
  // d1 to d6 are the projections on the two edges from x1 of the vectors to p from x1, x2 and x3
  // in turn; all region tests below are built from them.
  const double d1 = dot3(ab, ap), d2 = dot3(ac, ap);
  double bp[3], cp[3];
  for (int d = 0; d < 3; ++d) {
    bp[d] = p[d] - x2[d];
    cp[d] = p[d] - x3[d];
  }
  const double d3 = dot3(ab, bp), d4 = dot3(ac, bp);
  const double d5 = dot3(ab, cp), d6 = dot3(ac, cp);
  // vc, vb and va are the unscaled barycentric weights of x3, x2 and x1. A weight that is not
  // positive puts p on or beyond the edge opposite that corner.
  const double vc = d1 * d4 - d3 * d2;
  const double vb = d5 * d2 - d1 * d6;
  const double va = d3 * d6 - d5 * d4;
  // The corners are tested before the edges, so that an edge case is reached only when p projects
  // between its ends. With corners (0,0,0), (4,0,0), (0,4,0) and p = (1,-1,0), d1 = 4 and d3 = -12
  // give t = 0.25 and the point (1,0,0).
  if (d1 <= 0.0 && d2 <= 0.0) {
    set(x1, nullptr, 0.0);
  } else if (d3 >= 0.0 && d4 <= d3) {
    set(x2, nullptr, 0.0);
  } else if (d6 >= 0.0 && d5 <= d6) {
    set(x3, nullptr, 0.0);
  } else if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
    set(x1, ab, d1 / (d1 - d3));
  } else if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
    set(x1, ac, d2 / (d2 - d6));
  } else if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
    double bc[3];
    for (int d = 0; d < 3; ++d) bc[d] = x3[d] - x2[d];
    set(x2, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
  } else {
    // Holds the reciprocal of the sum. For the same triangle and p = (1,1,2) the weights va, vb,
    // vc are 128, 64, 64, so v = w = 0.25, the nearest point is (1,1,0) and the distance 2.
    const double denominator = 1.0 / (va + vb + vc);
    const double v = vb * denominator, w = vc * denominator;
    for (int d = 0; d < 3; ++d) nearest[d] = x1[d] + ab[d] * v + ac[d] * w;
  }
  double offset[3];
  for (int d = 0; d < 3; ++d) offset[d] = p[d] - nearest[d];
  // The minimum is only ever lowered, while nearest is overwritten on each call; after several
  // triangles it belongs to the last one, not necessarily to the closest.
  running_min = std::min(running_min, std::sqrt(dot3(offset, offset)));
}
