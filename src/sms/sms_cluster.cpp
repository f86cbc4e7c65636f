/*
 * Groups selected nodes into clusters of near neighbours and, during the run, pulls the forces of
 * each cluster's nodes towards a common rigid-body acceleration. Setup grows the clusters twice:
 * pass 1 only counts them, pass 2 stores the node lists, a node-to-cluster map and the element
 * marks. The step reads these segments of the shared arrays ia and ra through pointers that count
 * from 1. Both passes must see the same input, because pass 2 writes as many records as pass 1
 * counted. Nodes found rigid or merged stay in the lists with a negative sign, which the force
 * loops skip.
 */
#include "sms/sms_cluster.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "model/mesh/element_layout.h"
#include "model/parts/node_marking.h"
#include "state/family_codes.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "model/sets/set_records.h"
#include "maths/tensor_algebra.h"
#include "report/input_errors.h"
#include "report/report_writers.h"

namespace {

// Clusters and words both count from 1. Word 1 holds the entry, 2 sf_rot, 3 the inertia flag, 4
// the kept mass, 5 the kept inverse inertia and 6 to 8 the centre velocity; integers are stored as
// doubles and cast back on reading.
double& word(int32_t cluster, int32_t w) {
  return ra[ip_sms_cluster_data + int64_t{sms_cluster_record} * (cluster - 1) + w - 1];
}
int32_t entry_of(int32_t cluster) { return static_cast<int32_t>(word(cluster, 1)); }
double entry_sf(int32_t entry) { return ra[ip_sms_cluster_sf + entry - 1]; }
const double* coord(int32_t node) { return ra + ip_node_coord + 3 * int64_t{node - 1}; }

[[noreturn]] void fail(int32_t entry, int32_t message) {
  input_error(command_sms_cluster, entry, 0, 0, message, 1);
  // input_error ends the run on a fatal message; this only satisfies the
  // compiler.
  std::abort();
}

// Step 2 and 3 of the set-up: marks of the entry's nodes, rigid nodes left
// out; returns their number.
int32_t mark_entry_nodes(int32_t entry, std::vector<int32_t>& marks) {
  std::fill(marks.begin(), marks.end(), 0);
  int32_t type = entry_int(command_sms_cluster, entry, 1);
  int32_t id = entry_int(command_sms_cluster, entry, 2);
  // Type 100 is rewritten as part set -100 and takes the part set branch below.
  if (type == 100) type = 7, id = -100;
  if (type == 1) {
    node_set_nodes(id, command_set_node, std::span<int32_t>(marks), command_sms_cluster);
    if (id == -1) fail(entry, message_invalid_node_set);
  } else if (type == 6) {
    if (part_u2i(id, 0) == 0) fail(entry, message_invalid_part);
    mark_part_nodes(id, std::span<int32_t>(marks));
  } else if (type == 7) {
    std::vector<int32_t> parts(std::max(n_parts, 1));
    int32_t count = 0;
    part_set_parts(std::span<int32_t>(parts), count, id, 0);
    if (id == -1) fail(entry, message_invalid_part_set);
    for (int32_t i = 0; i < count; ++i) mark_part_nodes(parts[i], std::span<int32_t>(marks));
  } else {
    fail(entry, message_invalid_entity_type);
  }
  int32_t marked = 0;
  for (int32_t k = 1; k <= n_nodes; ++k) {
    // Rigid nodes go before the count, so an entry whose nodes are all rigid fails like an empty
    // one.
    if (marks[k - 1] != 0 && ia[ip_node_rigid + k - 1] != 0) marks[k - 1] = 0;
    if (marks[k - 1] != 0) marks[k - 1] = 1, ++marked;
  }
  if (marked == 0) fail(entry, message_no_nodes);
  return marked;
}

// The clusters of one entry: per cluster its nodes (opening order, clusters
// of fewer than 2 nodes dropped).
std::vector<std::vector<int32_t>> grow_clusters(int32_t entry, const std::vector<int32_t>& marks, int32_t marked,
                                                double dist_max) {
  const int32_t n = n_nodes;
  // The box starts inside out so that the first marked node sets both limits; mark_entry_nodes has
  // made sure there is at least one.
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  for (int32_t k = 1; k <= n; ++k)
    if (marks[k - 1] != 0)
      for (int32_t j = 0; j < 3; ++j) lo[j] = std::min(lo[j], coord(k)[j]), hi[j] = std::max(hi[j], coord(k)[j]);
  const double extent[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  int32_t cells[3];
  double edge[3];
  sms_cluster_grid(extent, marked, dist_max, cells, edge);
  // Cells count from 1. The clamp brings a node on the upper face back into the last cell: with lo
  // 0, edge 2 and 5 cells, coordinate 10 gives 6, which becomes 5.
  auto cell_index = [&](int32_t node, int32_t j) {
    if (edge[j] <= 0.0) return 1;
    const double i = std::floor((coord(node)[j] - lo[j]) / edge[j]) + 1.0;
    return static_cast<int32_t>(std::clamp(i, 1.0, static_cast<double>(cells[j])));
  };
  const int64_t cell_count = int64_t{cells[0]} * cells[1] * cells[2];
  std::vector<int32_t> cell_of(n, 0);
  // Counting sort by cell. Counts go one slot up, so after the running sum cell c occupies
  // start[c] to start[c + 1] - 1. With 2 nodes in cell 1 and 3 in cell 2, start[1] = 0, start[2] =
  // 2 and start[3] = 5.
  std::vector<int32_t> start(cell_count + 2, 0);
  for (int32_t k = 1; k <= n; ++k) {
    if (marks[k - 1] == 0) continue;
    const int64_t c = (int64_t{cell_index(k, 2)} - 1) * cells[0] * cells[1] + (int64_t{cell_index(k, 1)} - 1) * cells[0] +
                      cell_index(k, 0);
    cell_of[k - 1] = static_cast<int32_t>(c);
    ++start[c + 1];
  }
  for (int64_t c = 1; c <= cell_count + 1; ++c) start[c] += start[c - 1];
  std::vector<int32_t> sorted(marked);
  // A moving copy of start, which itself must stay intact for the search below.
  std::vector<int32_t> fill(start.begin(), start.end());
  // Counting down leaves the nodes of a cell in descending order, which fixes the search order and
  // the first seed.
  for (int32_t k = n; k >= 1; --k)
    if (marks[k - 1] != 0) sorted[fill[cell_of[k - 1]]++] = k;

  std::vector<int32_t> cluster_of(n, 0);
  std::vector<std::vector<int32_t>> clusters;
  std::vector<int32_t> front, next;
  int32_t seed = sorted[0], assigned = 0, lowest = 1;
  while (true) {
    clusters.emplace_back(1, seed);
    const int32_t id = static_cast<int32_t>(clusters.size());
    cluster_of[seed - 1] = id;
    ++assigned;
    front.assign(1, seed);
    // Breadth-first growth: each pass collects the unassigned nodes close to the current front,
    // and these form the next front. The cluster is complete when a pass finds none, so its far
    // ends may lie much further apart than dist_max.
    while (!front.empty()) {
      next.clear();
      for (const int32_t node : front) {
        const int32_t ix = cell_index(node, 0), iy = cell_index(node, 1), iz = cell_index(node, 2);
        // One ring of cells is enough: an axis with more than one cell has edges of at least
        // dist_max, and an axis with one cell is searched whole.
        for (int32_t cz = std::max(1, iz - 1); cz <= std::min(cells[2], iz + 1); ++cz)
          for (int32_t cy = std::max(1, iy - 1); cy <= std::min(cells[1], iy + 1); ++cy)
            for (int32_t cx = std::max(1, ix - 1); cx <= std::min(cells[0], ix + 1); ++cx) {
              const int64_t c = (int64_t{cz} - 1) * cells[0] * cells[1] + (int64_t{cy} - 1) * cells[0] + cx;
              for (int32_t s = start[c]; s < start[c + 1]; ++s) {
                const int32_t x = sorted[s];
                if (cluster_of[x - 1] != 0) continue;
                const double* a = coord(node);
                const double* b = coord(x);
                const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
                if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < dist_max)) continue;
                // The limit holds for one front level, not for the whole cluster.
                if (static_cast<int32_t>(next.size()) >= sms_cluster_front_limit) fail(entry, message_tolerance_too_large);
                cluster_of[x - 1] = id;
                clusters.back().push_back(x);
                next.push_back(x);
                ++assigned;
              }
            }
      }
      front.swap(next);
    }
    // This test must precede the seed scan, which stays within marks only while an unassigned node
    // is left. Assigned nodes are never released, so lowest need not move back.
    if (assigned == marked) break;
    while (marks[lowest - 1] == 0 || cluster_of[lowest - 1] != 0) ++lowest;
    seed = lowest;
  }
  std::erase_if(clusters, [](const std::vector<int32_t>& c) { return c.size() < 2; });
  for (auto& c : clusters) std::sort(c.begin(), c.end(), std::greater<>());
  return clusters;
}

void report_entry(int32_t entry, double dist_max, double sf, double sf_rot, int32_t inertia, int32_t clusters) {
  if (entry == 1) {
    report_int("[ SMS CLUSTER ]", 0, 15, 0);
    report_blank_line();
  }
  report_int("  COMMAND ID                  ", entry, 30, 10);
  report_real("  dist_max                    ", dist_max, 30);
  report_real("  sf                          ", sf, 30);
  report_real("  sf_rot                      ", sf_rot, 30);
  report_int("  Inertia flag                ", inertia, 30, 10);
  report_int("  Number of clusters          ", clusters, 30, 10);
  report_blank_line();
}

bool included(int32_t node) { return node > 0; }

}  // namespace

// The cell size is the larger of dist_max and the mean spacing of count nodes filling the box.
// Later reductions only lengthen the edges, so the one-ring search of grow_clusters stays valid.
void sms_cluster_grid(const double l[3], int32_t count, double dist_max, int32_t cells[3], double edge[3]) {
  const double spacing = std::cbrt(l[0] * l[1] * l[2] / std::max(count, 1));
  const double size = std::max(spacing, dist_max);
  for (int32_t j = 0; j < 3; ++j) cells[j] = std::max(1, static_cast<int32_t>(std::floor(l[j] / size)));
  // Flat or thin boxes can give far more cells than nodes. Extents 10, 10, 0 with dist_max 1 and
  // 50 nodes start at 10 x 10 x 1 and shrink through 9 x 9 and 8 x 8 to 7 x 7 = 49 cells.
  while (int64_t{cells[0]} * cells[1] * cells[2] > count) {
    const int32_t largest = std::max({cells[0], cells[1], cells[2]});
    for (int32_t j = 0; j < 3; ++j)
      if (cells[j] == largest) cells[j] = std::max(1, cells[j] - 1);
    if (largest == 1) break;
  }
  // An axis without extent is one cell (its edge 0 marks it).
  for (int32_t j = 0; j < 3; ++j) {
    if (l[j] <= 0.0) cells[j] = 1;
    edge[j] = l[j] / cells[j];
  }
}

void sms_cluster_setup(int32_t& node_count, int32_t pass) {
  // After earlier input errors pass 2 leaves at once, with node_count and the segments untouched.
  if (pass == 2 && input_error_state > 0) return;
  const int32_t entries = entries_of(command_sms_cluster);
  node_count = 0;
  sms_cluster_count = 0;
  std::vector<int32_t> marks(n_nodes);
  for (int32_t k = 1; k <= entries; ++k) {
    set_error_context(command_sms_cluster, k, 0, 0);
    const int32_t inertia = entry_int(command_sms_cluster, k, 3);
    const double sf = entry_real(command_sms_cluster, k, 1);
    double dist_max = entry_real(command_sms_cluster, k, 2);
    double sf_rot = entry_real(command_sms_cluster, k, 3);
    // In a model of ordinary size 1e10 puts all marked nodes into one cluster. The first front
    // level then takes all but the seed, so more than 10001 nodes end in the front limit error.
    if (dist_max == 0.0) dist_max = 1e10;
    if (sf_rot == 0.0) sf_rot = 1.0 + sf;
    // Written in both passes, so this segment must exist before pass 1.
    ra[ip_sms_cluster_sf + k - 1] = sf;
    const int32_t marked = mark_entry_nodes(k, marks);
    const auto clusters = grow_clusters(k, marks, marked, dist_max);
    if (pass == 1) {
      sms_cluster_count += static_cast<int32_t>(clusters.size());
      for (const auto& c : clusters) node_count += static_cast<int32_t>(c.size());
      continue;
    }
    for (const auto& c : clusters) {
      const int32_t id = ++sms_cluster_count;
      // Pointers count from 1 and need one slot more than there are clusters: clusters of 3 and 2
      // nodes give 1, 4, 6.
      ia[ip_sms_cluster_ptr + id - 1] = node_count + 1;
      for (const int32_t node : c) {
        ia[ip_sms_cluster_node + node_count++] = node;
        int32_t& owner = ia[ip_sms_cluster_n2c + node - 1];
        // A node may belong to one cluster over all entries, which needs the map to be zero before
        // pass 2. The step relies on it, since it changes forces in place cluster by cluster.
        if (owner != 0) fail(k, message_one_cluster);
        owner = id;
      }
      ia[ip_sms_cluster_ptr + id] = node_count + 1;
      word(id, 1) = k;
      word(id, 2) = sf_rot;
      word(id, 3) = inertia;
    }
    report_entry(k, dist_max, sf, sf_rot, inertia, static_cast<int32_t>(clusters.size()));
    // Marking reads the node-to-cluster map, so it has to wait until all clusters of the entry are
    // stored.
    for (int32_t f = 1; f <= 9; ++f)
      for (int32_t e = 1; e <= element_count[f]; ++e) sms_cluster_mark_element(e, f, k);
  }
  if (pass == 2) sms_cluster_size_factors();
}

// An element with any node outside the clusters is left as it is. Otherwise a direction counts as
// covered when the nodes at both ends of its edges share a cluster; different edges may lie in
// different clusters.
void sms_cluster_mark_element(int32_t element, int32_t family, int32_t entry) {
  const int32_t per = nodes_per_element[family];
  const int32_t* nodes = ia + *family_segments[family].node + int64_t{per} * (element - 1);
  int32_t c[64];
  for (int32_t a = 0; a < per; ++a) {
    c[a] = nodes[a] > 0 ? ia[ip_sms_cluster_n2c + nodes[a] - 1] : 0;
    if (c[a] == 0) return;
  }
  int32_t* slot = ia + *family_segments[family].cluster_id + int64_t{cluster_width[family]} * (element - 1);
  if (family == family_tetl || family == family_tetq || family == family_tetc) {
    if (std::all_of(c, c + per, [&](int32_t v) { return v == c[0]; })) slot[0] = entry;
  } else if (family == family_hexl || family == family_hexq || family == family_hexc) {
    // The first eight nodes decide. Clusters 5,5,5,5,9,9,9,9 cover x and y, whose edges stay
    // within one face, but not z, whose edges join 5 to 9.
    const bool x = c[0] == c[1] && c[3] == c[2] && c[4] == c[5] && c[7] == c[6];
    const bool y = c[0] == c[3] && c[1] == c[2] && c[4] == c[7] && c[5] == c[6];
    const bool z = c[0] == c[4] && c[1] == c[5] && c[2] == c[6] && c[3] == c[7];
    slot[0] = x ? entry : 0;
    slot[1] = y ? entry : 0;
    slot[2] = z ? entry : 0;
  } else {
    // Slot 0 needs each triangle, nodes 1-2-5 and 3-4-6, within one cluster; slot 1 needs the
    // three edges that join the triangles.
    if (c[0] == c[1] && c[1] == c[4] && c[2] == c[3] && c[3] == c[5]) slot[0] = entry;
    if (c[0] == c[3] && c[1] == c[2] && c[4] == c[5]) slot[1] = entry;
  }
}

// Writes sf itself, not a root of it, and leaves the factors of unmarked directions alone. Marks
// and factors have separate widths per family, hence the two strides.
void sms_cluster_size_factors() {
  for (int32_t f = 1; f <= 9; ++f) {
    const int32_t* id = ia + *family_segments[f].cluster_id;
    double* factor = ra + *element_kernels::phase_segments[f].size_sf;
    for (int32_t e = 0; e < element_count[f]; ++e)
      for (int32_t d = 0; d < cluster_width[f]; ++d) {
        const int32_t entry = id[int64_t{cluster_width[f]} * e + d];
        if (entry != 0) factor[int64_t{size_factor_width[f]} * e + d] = entry_sf(entry);
      }
  }
}

// Gathers first and second mass moments about the origin in one pass, then shifts them to the
// centre. With zero mass, centre is not written and inverse is zero.
void sms_cluster_inertia(int32_t cluster, const double* m, double sf, double sf_rot, int32_t inertia_flag,
                         double centre[3], double& mass, double inverse[9]) {
  double sum_x[3] = {}, sum_xx[6] = {};  // xx, yy, zz, xy, yz, zx
  mass = 0.0;
  for (int32_t i = ia[ip_sms_cluster_ptr + cluster - 1]; i < ia[ip_sms_cluster_ptr + cluster]; ++i) {
    const int32_t node = ia[ip_sms_cluster_node + i - 1];
    if (!included(node)) continue;
    ra[ip_sms_nsf + node - 1] = sf;
    const double mi = m[node - 1];
    const double* x = coord(node);
    mass += mi;
    for (int32_t j = 0; j < 3; ++j) sum_x[j] += mi * x[j];
    sum_xx[0] += mi * x[0] * x[0], sum_xx[1] += mi * x[1] * x[1], sum_xx[2] += mi * x[2] * x[2];
    sum_xx[3] += mi * x[0] * x[1], sum_xx[4] += mi * x[1] * x[2], sum_xx[5] += mi * x[2] * x[0];
  }
  for (int32_t j = 0; j < 9; ++j) inverse[j] = 0.0;
  if (mass == 0.0) return;
  for (int32_t j = 0; j < 3; ++j) centre[j] = sum_x[j] / mass;
  const double xc = centre[0], yc = centre[1], zc = centre[2];
  // Parallel axis shift: the sums about the origin less the whole mass placed at the centre.
  const double ixx = sum_xx[1] + sum_xx[2] - mass * (yc * yc + zc * zc);
  const double iyy = sum_xx[2] + sum_xx[0] - mass * (zc * zc + xc * xc);
  const double izz = sum_xx[0] + sum_xx[1] - mass * (xc * xc + yc * yc);
  const double ixy = -sum_xx[3] + mass * xc * yc;
  const double iyz = -sum_xx[4] + mass * yc * zc;
  const double izx = -sum_xx[5] + mass * zc * xc;
  const double largest = std::max({ixx, iyy, izz});
  // All nodes at one point: inverse stays zero, so the cluster gets no angular acceleration.
  if (largest == 0.0) return;
  double j[9];
  if (inertia_flag != 0) {
    for (double& v : j) v = 0.0;
    // An isotropic inertia does not change as the cluster turns, which lets the step keep it as a
    // single number.
    j[0] = j[4] = j[8] = sf_rot * largest;
  } else {
    // The 1 percent share of the largest moment keeps the matrix invertible for nodes in a line
    // along an axis: on x, ixx is 0 but j[0] becomes 0.01 * sf_rot * largest.
    j[0] = sf_rot * (0.99 * ixx + 0.01 * largest);
    j[4] = sf_rot * (0.99 * iyy + 0.01 * largest);
    j[8] = sf_rot * (0.99 * izz + 0.01 * largest);
    j[1] = j[3] = sf_rot * ixy;
    j[5] = j[7] = sf_rot * iyz;
    j[2] = j[6] = sf_rot * izx;
  }
  double det = 0.0;
  INV_3X3(j, inverse, &det);
}

void sms_cluster_step(double* f, const double* m, int32_t mode) {
  if (sms_cluster_count == 0) return;
  if (mode == 1) {
    for (int32_t c = 1; c <= sms_cluster_count; ++c) {
      const double sf = entry_sf(entry_of(c));
      for (int32_t i = ia[ip_sms_cluster_ptr + c - 1]; i < ia[ip_sms_cluster_ptr + c]; ++i) {
        // Mode 2 may have negated this node already, so the sign is removed before indexing.
        const int32_t node = std::abs(ia[ip_sms_cluster_node + i - 1]);
        if (ia[ip_node_merge + node - 1] == 0) continue;
        double& added = ra[ip_node_addmass + node - 1];
        added = (added + ra[ip_node_mass + node - 1]) * sf;
      }
    }
    return;
  }
  sms_cluster_size_factors();
  const double* velo = ra + ip_node_velo;
  for (int32_t c = 1; c <= sms_cluster_count; ++c) {
    const double sf = entry_sf(entry_of(c));
    const double sf_rot = word(c, 2);
    const int32_t flag = static_cast<int32_t>(word(c, 3));
    const int32_t first = ia[ip_sms_cluster_ptr + c - 1], last = ia[ip_sms_cluster_ptr + c];
    for (int32_t i = first; i < last; ++i) {
      int32_t& node = ia[ip_sms_cluster_node + i - 1];
      // The sign change is lasting: a node once excluded is not taken back here, even if its rigid
      // or merge mark clears.
      if (node > 0 && (ia[ip_node_rigid + node - 1] != 0 || ia[ip_node_merge + node - 1] != 0)) node = -node;
    }
    double centre[3] = {}, mass = 0.0, inverse[9] = {};
    // With the inertia flag set, mass and inverse are kept from the first step that found a mass;
    // only the centre follows the nodes.
    if (flag != 0 && word(c, 4) != 0.0) {
      double sum_m = 0.0, sum_x[3] = {};
      for (int32_t i = first; i < last; ++i) {
        const int32_t node = ia[ip_sms_cluster_node + i - 1];
        if (!included(node)) continue;
        sum_m += m[node - 1];
        for (int32_t j = 0; j < 3; ++j) sum_x[j] += m[node - 1] * coord(node)[j];
      }
      if (sum_m != 0.0)
        for (int32_t j = 0; j < 3; ++j) centre[j] = sum_x[j] / sum_m;
      mass = word(c, 4);
      inverse[0] = inverse[4] = inverse[8] = word(c, 5);
    } else {
      sms_cluster_inertia(c, m, sf, sf_rot, flag, centre, mass, inverse);
      // Word 4 doubles as the sign that kept values exist, so a cluster of zero mass is computed
      // again next step.
      if (flag != 0) word(c, 4) = mass, word(c, 5) = inverse[0];
    }
    if (mass == 0.0) continue;
    double momentum[3] = {}, force[3] = {}, moment[3] = {};
    // The sums over the whole cluster must be complete before the second loop overwrites any
    // force.
    for (int32_t i = first; i < last; ++i) {
      const int32_t node = ia[ip_sms_cluster_node + i - 1];
      if (!included(node)) continue;
      const double* fn = f + 3 * int64_t{node - 1};
      const double* x = coord(node);
      const double r[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
      for (int32_t j = 0; j < 3; ++j) {
        momentum[j] += m[node - 1] * velo[3 * int64_t{node - 1} + j];
        force[j] += fn[j];
      }
      moment[0] += r[1] * fn[2] - r[2] * fn[1];
      moment[1] += r[2] * fn[0] - r[0] * fn[2];
      moment[2] += r[0] * fn[1] - r[1] * fn[0];
    }
    for (int32_t j = 0; j < 3; ++j) word(c, 6 + j) = momentum[j] / mass;
    const double linear[3] = {force[0] / mass, force[1] / mass, force[2] / mass};
    double angular[3];
    // The inverse is read by columns, matching INV_3X3; the matrix is symmetric.
    for (int32_t j = 0; j < 3; ++j)
      angular[j] = inverse[j] * moment[0] + inverse[3 + j] * moment[1] + inverse[6 + j] * moment[2];
    // The two shares add up to 1. With sf = 4 they are 0.2 and 0.8, so a node of mass 2 with force
    // 10 and rigid acceleration 1 gets 10 * 0.2 + 2 * 0.8 * 1 = 3.6.
    const double keep = 1.0 / (1.0 + sf), pull = sf / (1.0 + sf);
    for (int32_t i = first; i < last; ++i) {
      const int32_t node = ia[ip_sms_cluster_node + i - 1];
      if (!included(node)) continue;
      double* fn = f + 3 * int64_t{node - 1};
      const double* x = coord(node);
      const double r[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
      const double rigid[3] = {linear[0] + angular[1] * r[2] - angular[2] * r[1],
                               linear[1] + angular[2] * r[0] - angular[0] * r[2],
                               linear[2] + angular[0] * r[1] - angular[1] * r[0]};
      for (int32_t j = 0; j < 3; ++j) fn[j] = fn[j] * keep + m[node - 1] * pull * rigid[j];
    }
  }
}
