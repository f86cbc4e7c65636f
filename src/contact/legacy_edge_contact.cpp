/*
 * Finds and applies penalty contact between the slave and master edges of one interface in a step.
 * legacy_edge_contact drops edges with a free node, sorts the master edges' boxes into a bucket
 * grid, then lets slave edges without enough clearance try their remembered partners before
 * searching the buckets. edge_pair_check decides on a pair and gives the penetration, normal and
 * weights from which the nodal forces follow. Between steps the records keep up to two partners
 * per slave edge, their penetrations and the clearance. Partners are stored as positions in the
 * master list, not as edge numbers.
 */
#include "contact/legacy_edge_contact.h"

#include <algorithm>
#include <cmath>

#include "contact/legacy_contact_definitions.h"
#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/run_control.h"

namespace {

// Words of the per-slave-edge records.
constexpr int32_t edge_record_words = 10;
// Member-list entries an interface may fill per master edge.
constexpr int32_t members_per_edge = 8;

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector is left as it is, so its dot product with another normal stays 0 and
// edge_pair_check rejects the pair.
void normalise(double* a) {
  const double l = std::sqrt(dot(a, a));
  if (l > 0.0)
    for (int d = 0; d < 3; ++d) a[d] /= l;
}

const double* at(const double* field, int32_t node) { return field + 3 * int64_t{node - 1}; }

// Point of an edge with the given weights.
void edge_point(const double* coord, const int32_t nodes[4], const double w[4], double p[3]) {
  // Serves for coordinates and velocities alike. Node 0 marks an unused slot and must be skipped
  // before at() forms an index from it.
  p[0] = p[1] = p[2] = 0.0;
  for (int k = 0; k < 4; ++k) {
    if (nodes[k] == 0) continue;
    for (int d = 0; d < 3; ++d) p[d] += w[k] * at(coord, nodes[k])[d];
  }
}

void edge_nodes(int32_t edge, int32_t nodes[4]) {
  for (int k = 0; k < 4; ++k) nodes[k] = ia[edge_record(edge) + k];
}

// The box of an edge's nodes (minimum x, y, z, maximum x, y, z), grown on
// all sides by 0.1 of its largest extent; returns that margin.
double enlarged_box(const double* coord, const int32_t nodes[4], double box[6]) {
  for (int d = 0; d < 3; ++d) {
    box[d] = 1e20;
    box[3 + d] = -1e20;
  }
  for (int k = 0; k < 4; ++k) {
    if (nodes[k] == 0) continue;
    for (int d = 0; d < 3; ++d) {
      box[d] = std::min(box[d], at(coord, nodes[k])[d]);
      box[3 + d] = std::max(box[3 + d], at(coord, nodes[k])[d]);
    }
  }
  // The margin also gives thickness to an edge lying along an axis: a straight edge of length 10
  // along x gets a box of 12 by 2 by 2.
  const double margin = 0.1 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  for (int d = 0; d < 3; ++d) {
    box[d] -= margin;
    box[3 + d] += margin;
  }
  return margin;
}

// Only the first two slots are compared, as these hold the end nodes; inner nodes do not count.
bool shares_end(const int32_t a[4], const int32_t b[4]) {
  return a[0] == b[0] || a[0] == b[1] || a[1] == b[0] || a[1] == b[1];
}

// Cell number (1-based, unclamped) of coordinate x along one axis.
double cell_of(double x, double origin, double cell) { return std::trunc((x - origin) / cell) + 1.0; }

// The comparison is made in double, so a value too large for int32_t becomes n instead of being
// cast. The result may still be below 1.
int32_t clamp_high(double k, int32_t n) { return k >= n ? n : static_cast<int32_t>(k); }
int32_t clamp_low(double k) { return k <= 1.0 ? 1 : static_cast<int32_t>(std::min(k, 2e9)); }

// The edge grid of one interface, held only during its call.
struct EdgeGrid {
  int32_t n[3] = {1, 1, 1};
  double origin[3] = {};
  double cell[3] = {1.0, 1.0, 1.0};
  double extent[3] = {};
  void set_cells() {
    for (int d = 0; d < 3; ++d) {
      cell[d] = extent[d] / static_cast<double>(static_cast<float>(n[d]));
      // The negated test catches a zero extent and a NaN alike; cell_of would otherwise divide by
      // them.
      if (!(cell[d] > 0.0)) cell[d] = 1.0;
    }
  }
  // Bucket range of a box, both ends clamped to the grid (boxes inside it).
  void range(const double* box, int32_t lo[3], int32_t hi[3]) const {
    for (int d = 0; d < 3; ++d) {
      // A coordinate on the upper face of the grid lands one cell too far and is pulled back: with
      // origin 0, cell 2 and n 5, x = 10 gives cell 6, clamped to 5.
      lo[d] = std::max(1, clamp_high(cell_of(box[d], origin[d], cell[d]), n[d]));
      hi[d] = std::max(1, clamp_high(cell_of(box[3 + d], origin[d], cell[d]), n[d]));
    }
  }
  // x runs fastest and numbering starts at 1: on a 4 by 3 by 2 grid, cell (2, 3, 1) is bucket 2 +
  // 4 * 2 = 10.
  int32_t bucket(int32_t x, int32_t y, int32_t z) const { return x + n[0] * (y - 1) + n[0] * n[1] * (z - 1); }
};

int64_t covered_buckets(const EdgeGrid& g, const double* box) {
  int32_t lo[3], hi[3];
  g.range(box, lo, hi);
  return int64_t{hi[0] - lo[0] + 1} * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
}

}  // namespace

// s runs from 0 to 1 between the end nodes, and a is the same position from -1 to 1. Slot 2 is the
// middle node for order 2 (s = 0.5 gives 0, 0, 1); for order 3, slots 2 and 3 sit at s = 1/3 and
// 2/3. One weight is taken as the remainder, which makes the sum one.
void edge_shape_functions(double s, double w[4], int32_t order) {
  const double a = 2.0 * s - 1.0;
  w[2] = w[3] = 0.0;
  if (order == 2) {
    w[0] = (1.0 - s) * (1.0 - 2.0 * s);
    w[1] = -s * (1.0 - 2.0 * s);
    w[2] = 1.0 - w[0] - w[1];
  } else if (order == 3) {
    w[0] = -(9.0 * (a * a - a) * a + 1.0 - a) / 16.0;
    w[2] = 9.0 * ((3.0 * a * a - a - 3.0) * a + 1.0) / 16.0;
    w[3] = -9.0 * ((3.0 * a * a + a - 3.0) * a - 1.0) / 16.0;
    w[1] = 1.0 - w[0] - w[2] - w[3];
  } else {
    w[0] = 1.0 - s;
    w[1] = s;
  }
}

// Unlike the shape functions, these weights do not go negative for s between 0 and 1: order 2 at s
// = 0.25 gives about 0.656, 0.156 and 0.188, where the shape function of the second end is -0.125.
// edge_pair_check uses them to take velocities at the two points.
void edge_force_weights(double s, double w[4], int32_t order) {
  const double a = 2.0 * s - 1.0;
  w[2] = w[3] = 0.0;
  if (order == 2) {
    w[0] = ((a - 4.0) * a + 3.0) / 8.0;
    w[1] = ((a + 4.0) * a + 3.0) / 8.0;
    w[2] = 1.0 - w[0] - w[1];
  } else if (order == 3) {
    w[0] = (1.0 - a) * (1.0 - a) / 4.0;
    w[2] = ((a * a - a) * a + 1.0 - a) / 4.0;
    w[3] = ((-a * a - a) * a + a + 1.0) / 4.0;
    w[1] = 1.0 - w[0] - w[2] - w[3];
  } else {
    w[0] = 1.0 - s;
    w[1] = s;
  }
}

int32_t edge_order(const int32_t nodes[4]) {
  if (nodes[2] == 0) return 1;
  return nodes[3] == 0 ? 2 : 3;
}

// A is the slave edge and B the master edge; p is the penetration the caller already accepts. On
// true, q is the signed penetration if both closest points lie inside their edges, otherwise a
// distance. flag is only ever set to 1, so the caller must clear it first.
bool edge_pair_check(const EdgeFields& f, const int32_t B[4], const int32_t A[4], double p, double& q, double n[3],
                     double ws[4], double wm[4], int32_t& flag) {
  const int32_t order_a = edge_order(A), order_b = edge_order(B);
  double d1[3], d2[3], r[3];
  for (int d = 0; d < 3; ++d) {
    d1[d] = at(f.coord, A[1])[d] - at(f.coord, A[0])[d];
    d2[d] = at(f.coord, B[1])[d] - at(f.coord, B[0])[d];
    r[d] = at(f.coord, A[0])[d] - at(f.coord, B[0])[d];
  }
  const double g = dot(d1, d1), ff = dot(d2, d2), h = dot(d1, d2);
  const double m = g * ff - h * h;
  // m equals g * ff times the squared sine of the angle between the edges, so pairs within about
  // 0.001 radian of parallel are rejected before m becomes a divisor.
  if (std::fabs(m) < 1e-6 * g * ff) return false;
  const double rd1 = dot(r, d1), rd2 = dot(r, d2);
  // Closest points of the two straight lines through the end nodes. For A from (0,0,0) to (2,0,0)
  // and B from (1,-1,1) to (1,1,1), m is 16 and both o and t come out as 0.5.
  const double o = (h * rd2 - ff * rd1) / m;
  const double t = (g * rd2 - h * rd1) / m;
  edge_shape_functions(o, ws, order_a);
  edge_shape_functions(t, wm, order_b);
  double PA[3], PB[3];
  // The parameters come from the straight chords, but the points are placed on the curved edges
  // through the shape functions.
  edge_point(f.coord, A, ws, PA);
  edge_point(f.coord, B, wm, PB);
  if (o > 0.0 && o < 1.0 && t > 0.0 && t < 1.0) {
    double nB[3], nA[3];
    for (int d = 0; d < 3; ++d) {
      nB[d] = (1.0 - t) * at(f.normal, B[0])[d] + t * at(f.normal, B[1])[d];
      nA[d] = (1.0 - o) * at(f.normal, A[0])[d] + o * at(f.normal, A[1])[d];
    }
    normalise(nB);
    normalise(nA);
    // The surfaces must face each other: normals less than about 96 degrees apart are no contact.
    if (dot(nB, nA) >= -0.1) return false;
    for (int d = 0; d < 3; ++d) n[d] = nB[d];
    double diff[3] = {PB[0] - PA[0], PB[1] - PA[1], PB[2] - PA[2]};
    q = dot(n, diff);
    double fa[4], fb[4], vA[3], vB[3];
    edge_force_weights(o, fa, order_a);
    edge_force_weights(t, fb, order_b);
    edge_point(f.velo, A, fa, vA);
    edge_point(f.velo, B, fb, vB);
    const double w = (vB[0] - vA[0]) * n[0] + (vB[1] - vA[1]) * n[1] + (vB[2] - vA[2]) * n[2];
    // q is positive once the slave point lies behind the master point along the master normal. The
    // upper bound keeps out deep overlaps that did not build up gradually: with p = 0, a closing
    // speed of 10 and a step of 1e-6, at most 2e-5 is accepted.
    if (q > 0.0 && q < 1.1 * p + std::max(0.0, 2.0 * w * time_step)) flag = 1;
    return true;
  }
  // Outside either edge the nearer end stands in for the point, each parameter being cut on its
  // own. The distance serves the caller's clearance, and flag stays as it was.
  const double* EA = o < 0.0 ? at(f.coord, A[0]) : (o > 1.0 ? at(f.coord, A[1]) : PA);
  const double* EB = t < 0.0 ? at(f.coord, B[0]) : (t > 1.0 ? at(f.coord, B[1]) : PB);
  const double diff[3] = {EA[0] - EB[0], EA[1] - EB[1], EA[2] - EB[2]};
  q = std::sqrt(dot(diff, diff));
  return true;
}

void legacy_edge_contact(int32_t i) {
  const int32_t first_slave = ia[ip_cont_ptr_se + i - 1], end_slave = ia[ip_cont_ptr_se + i];
  const int32_t first_master = ia[ip_cont_ptr_me + i - 1], end_master = ia[ip_cont_ptr_me + i];
  if (sim_time == 0.0 || sim_time < legacy_rdata(i, legacy_rword::activation) ||
      sim_time > legacy_rdata(i, legacy_rword::deactivation))
    return;
  if (end_slave == first_slave || end_master == first_master) return;
  const EdgeFields fields{&ra[ip_node_coord], &ra[ip_node_velo], &ra[ip_node_norm]};
  double* force = &ra[ip_node_cforce + 3 * int64_t{i - 1} * n_nodes];
  // Multiplied by a mass, this gives a stiffness that follows the current time step.
  const double kp = static_cast<double>(0.02f) / (time_step * time_step);
  const int32_t* node_free = &ia[ip_node_free];
  const double* vabs = &ra[ip_node_vabs];

  // Master pass: edges with a free node leave for good; the fastest node.
  double vm = 0.0;
  for (int32_t p = first_master; p < end_master; ++p) {
    int32_t& entry = ia[ip_cont_medge + p - 1];
    if (entry == 0) continue;
    int32_t nodes[4];
    edge_nodes(entry, nodes);
    for (const int32_t node : nodes) {
      if (node == 0) continue;
      // The node numbers were copied beforehand, so clearing the entry does not disturb this loop,
      // and the edge's speeds still count towards vm.
      if (node_free[node - 1] == 1) entry = 0;
      vm = std::max(vm, vabs[node - 1]);
    }
  }

  // Master boxes and the grid box.
  EdgeGrid grid;
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  bool any = false;
  for (int32_t p = first_master; p < end_master; ++p) {
    const int32_t edge = ia[ip_cont_medge + p - 1];
    if (edge == 0) continue;
    int32_t nodes[4];
    edge_nodes(edge, nodes);
    double* box = &ra[ip_cont_edge_box + 6 * int64_t{p - 1}];
    enlarged_box(fields.coord, nodes, box);
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], box[d]);
      hi[d] = std::max(hi[d], box[3 + d]);
    }
    any = true;
  }

  // Grid size by the cube-root rule, then coarsened while the member list
  // would hold more than 8 entries per master edge.
  const int32_t c = end_master - first_master;
  if (any) {
    for (int d = 0; d < 3; ++d) {
      grid.origin[d] = lo[d];
      grid.extent[d] = hi[d] - lo[d];
    }
    // Aims at roughly cubic cells, about one per master edge. Extents 10, 10, 1 with 100 edges
    // give h = 1 and 11 by 11 by 2 cells; the loop below trims this to 7 by 7 by 2, or 98.
    const double h = std::cbrt(grid.extent[0] * grid.extent[1] * grid.extent[2] / static_cast<double>(static_cast<float>(c)));
    for (int d = 0; d < 3; ++d) {
      const double k = h > 0.0 ? std::trunc(grid.extent[d] / h) + 1.0 : 1.0;
      grid.n[d] = std::isfinite(k) && k < c + 1.0 ? static_cast<int32_t>(k) : c + 1;
    }
    // Keeping the bucket count within c matters for storage: the start list has room for c + 1
    // words per interface.
    while (int64_t{grid.n[0]} * grid.n[1] * grid.n[2] > c) {
      const int32_t largest = std::max({grid.n[0], grid.n[1], grid.n[2]});
      for (int32_t& n : grid.n)
        if (n == largest) n -= 1;
    }
    grid.set_cells();
    // This ends at the latest with a single bucket, where each box counts once and S cannot exceed
    // c. One round takes an axis from 10 cells to 8.
    for (;;) {
      int64_t S = 0;
      for (int32_t p = first_master; p < end_master; ++p)
        if (ia[ip_cont_medge + p - 1] != 0) S += covered_buckets(grid, &ra[ip_cont_edge_box + 6 * int64_t{p - 1}]);
      if (S <= int64_t{members_per_edge} * c) break;
      for (int32_t& n : grid.n)
        n = std::max(static_cast<int32_t>(0.9 * static_cast<double>(static_cast<float>(n - 1))), 1);
      grid.set_cells();
    }
  }

  // Sort the remaining master edges into the buckets.
  const int32_t buckets = grid.n[0] * grid.n[1] * grid.n[2];
  // Interface i's segment follows those of the earlier interfaces, which take one word more than
  // their master edges: after a first interface with 10 edges, the second starts 11 words in.
  int32_t* start = &ia[ip_cont_edge_ptr + int64_t{first_master} + i - 2];
  int32_t* members = &ia[ip_cont_edge_buk];
  const int32_t base = members_per_edge * (first_master - 1);
  std::fill_n(start, buckets + 1, 0);
  const auto each_bucket = [&grid](const double* box, auto&& visit) {
    int32_t l[3], u[3];
    grid.range(box, l, u);
    for (int32_t x = l[0]; x <= u[0]; ++x)
      for (int32_t y = l[1]; y <= u[1]; ++y)
        for (int32_t z = l[2]; z <= u[2]; ++z) visit(grid.bucket(x, y, z));
  };
  if (any) {
    for (int32_t p = first_master; p < end_master; ++p)
      if (ia[ip_cont_medge + p - 1] != 0)
        each_bucket(&ra[ip_cont_edge_box + 6 * int64_t{p - 1}], [&](int32_t b) { ++start[b - 1]; });
  }
  // The counts become the last position of each bucket. Counts 2, 0, 1 with base 0 turn into 2, 2,
  // 3 and a closing 3.
  int32_t running = base;
  for (int32_t b = 0; b <= buckets; ++b) {
    running += start[b];
    start[b] = running;
  }
  if (any) {
    for (int32_t p = first_master; p < end_master; ++p)
      if (ia[ip_cont_medge + p - 1] != 0)
        each_bucket(&ra[ip_cont_edge_box + 6 * int64_t{p - 1}], [&](int32_t b) {
          // Filling from the back leaves start one before each bucket's first entry, which the
          // increment below corrects: 0, 2, 2, 3 becomes 1, 3, 3, 4. Bucket b then runs from
          // start[b - 1] up to but not including start[b]. Within a bucket later master edges come
          // first, which matters because the search stops at its first hit.
          members[start[b - 1] - 1] = p;
          --start[b - 1];
        });
  }
  for (int32_t b = 0; b <= buckets; ++b) ++start[b];

  // Slave pass.
  double sums[3] = {};
  for (int32_t l = first_slave; l < end_slave; ++l) {
    int32_t& entry = ia[ip_cont_sedge + l - 1];
    if (entry == 0) continue;
    int32_t A[4];
    edge_nodes(entry, A);
    double vs = 0.0;
    for (const int32_t node : A) {
      if (node == 0) continue;
      if (node_free[node - 1] == 1) entry = 0;  // still acts in this step
      vs = std::max(vs, vabs[node - 1]);
    }
    int32_t* partner = &ia[ip_cont_edge_idat + edge_record_words * int64_t{l - 1}];
    double* record = &ra[ip_cont_edge_rdat + edge_record_words * int64_t{l - 1}];
    // The furthest the gap can close in this step, taking the fastest slave node and the fastest
    // master node as heading for each other.
    const double dd = (vs + vm) * time_step;
    // While the stored clearance exceeds dd, the edge is passed over and the clearance used up:
    // 0.5 with dd = 0.125 skips three steps and searches in the fourth.
    if (record[2] > dd) {
      record[2] -= dd;
      continue;
    }
    double box[6];
    // The clearance starts at the box margin, because the search looks no further than the grown
    // box; tested candidates can only lower it.
    double bmin = enlarged_box(fields.coord, A, box);
    for (int32_t k = 0; k < 2; ++k) {
      int32_t P = partner[k];
      const double pk = record[k];
      // A remembered partner is dropped when its master edge has been removed, or when the first
      // slot, possibly refilled a moment ago, already holds it. Otherwise one pair would be loaded
      // twice.
      if (P != 0 && ((k == 1 && P == partner[0]) || ia[ip_cont_medge + P - 1] == 0)) P = 0;
      int32_t P_nodes[4] = {};
      if (P != 0) edge_nodes(ia[ip_cont_medge + P - 1], P_nodes);
      int32_t M = 0, flag = 0;
      double q = 0.0, n[3] = {}, ws[4] = {}, wm[4] = {};
      if (P != 0) {
        int32_t B[4];
        edge_nodes(ia[ip_cont_medge + P - 1], B);
        // Only flag decides whether the old partner still holds; if not, the bucket search below
        // looks for a replacement.
        edge_pair_check(fields, B, A, pk, q, n, ws, wm, flag);
        if (flag == 1) M = P;
      }
      if (M == 0 && any) {
        int32_t l3[3], u3[3];
        for (int d = 0; d < 3; ++d) {
          // Unlike EdgeGrid::range, this does not pull outside boxes into the border cells: with 5
          // cells, a box over cells 7 to 9 gives the range 7 to 5, which is empty.
          l3[d] = clamp_low(cell_of(box[d], grid.origin[d], grid.cell[d]));
          const double top = cell_of(box[3 + d], grid.origin[d], grid.cell[d]);
          u3[d] = top < 1.0 ? 0 : clamp_high(top, grid.n[d]);
        }
        for (int32_t x = l3[0]; x <= u3[0] && M == 0; ++x)
          for (int32_t y = l3[1]; y <= u3[1] && M == 0; ++y)
            for (int32_t z = l3[2]; z <= u3[2] && M == 0; ++z) {
              const int32_t b = grid.bucket(x, y, z);
              for (int32_t m = start[b - 1]; m < start[b] && M == 0; ++m) {
                const int32_t candidate = members[m - 1];
                if (k == 1 && candidate == partner[0]) continue;
                int32_t B[4];
                edge_nodes(ia[ip_cont_medge + candidate - 1], B);
                if (shares_end(A, B)) continue;
                // A candidate joined to the old partner inherits its penetration as tolerance, so
                // contact can slide on to the neighbouring edge without being taken for a sudden
                // deep overlap.
                const double tolerance = P != 0 && shares_end(B, P_nodes) ? pk : 0.0;
                double qc = 0.0, nc[3], wsc[4], wmc[4];
                int32_t fc = 0;
                if (!edge_pair_check(fields, B, A, tolerance, qc, nc, wsc, wmc, fc)) continue;
                bmin = std::min(bmin, std::fabs(qc));
                // The first accepted candidate wins: setting M ends all four loops.
                if (fc == 1) {
                  M = candidate;
                  q = qc;
                  std::copy_n(nc, 3, n);
                  std::copy_n(wsc, 4, ws);
                  std::copy_n(wmc, 4, wm);
                }
              }
            }
      }
      if (M == 0) {
        partner[k] = 0;
        record[k] = 0.0;
        continue;
      }
      partner[k] = M;
      record[k] = q;
      int32_t B[4];
      edge_nodes(ia[ip_cont_medge + M - 1], B);
      // The lightest node of both edges sets the stiffness.
      double mmin = 1e20;
      for (int j = 0; j < 4; ++j) {
        if (A[j] != 0) mmin = std::min(mmin, ra[ip_node_mass + A[j] - 1]);
        if (B[j] != 0) mmin = std::min(mmin, ra[ip_node_mass + B[j] - 1]);
      }
      double F[3];
      // This force would move the lightest node by 0.02 q in one step. With q = 0.001, mass 2 and
      // a step of 0.001, kp is 20000 and the force 40.
      for (int d = 0; d < 3; ++d) F[d] = q * kp * mmin * n[d];
      for (int j = 0; j < 4; ++j)
        for (int d = 0; d < 3; ++d) {
          // The two edges get opposite forces, and since each set of weights sums to one, the
          // totals balance.
          if (A[j] != 0) force[3 * int64_t{A[j] - 1} + d] += ws[j] * F[d];
          if (B[j] != 0) force[3 * int64_t{B[j] - 1} + d] -= wm[j] * F[d];
        }
      for (int d = 0; d < 3; ++d) sums[d] += std::fabs(F[d]);
    }
    // Any contact sets the clearance to 0, which forces a check in the next step. Without contact
    // both searches ran to their end, so bmin covers the tested candidates; this step's motion is
    // taken off at once.
    record[2] = (partner[0] != 0 || partner[1] != 0) ? 0.0 : bmin - dd;
  }
  // Added to what the record already holds, not stored over it.
  for (int d = 0; d < 3; ++d) legacy_rdata(i, legacy_rword::force + d) += sums[d];
}
