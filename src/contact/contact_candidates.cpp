#include "contact/contact_candidates.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "contact/contact_face_geometry.h"
#include "contact/contact_update.h"
#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "platform/thread_teams.h"
#include "state/contact_state.h"
#include "state/run_control.h"

namespace {

// Single-core cost of one face's candidate search (its points against the
// grid cells around them), for sizing the thread team.
constexpr int64_t candidate_ns_per_face = 400;

// Cells of the grid may hold at most this many entries per contact face;
// ip_csup_list is sized for it.
constexpr int64_t list_entries_per_face = 40;

// Contact faces per block of the search for initial penetrations, whose
// findings are kept per block and joined in face order.
constexpr int32_t faces_per_block = 64;

inline int32_t corner(int32_t face, int k) { return ia[ip_csup_conn + 3 * int64_t{face - 1} + k]; }
inline const double* node_xyz(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }
inline bool on_exterior(int32_t face) { return ia[ip_face_ext + ia[ip_csup_face + face - 1] - 1] != 0; }

inline int32_t nint(double x) { return static_cast<int32_t>(std::lround(x)); }

// The grid cell (1-based) of a point; a point outside the node box falls
// into the nearest boundary cell.
int64_t cell_of(const ContactFaceGrid& grid, const double* x) {
  int32_t index[3];
  for (int d = 0; d < 3; ++d) {
    const double e = grid.box_max[d] - grid.box_min[d];
    const double at = e > 0.0 ? std::trunc((x[d] - grid.box_min[d]) * grid.dims[d] / e) + 1 : 1.0;
    index[d] = static_cast<int32_t>(std::clamp(at, 1.0, static_cast<double>(grid.dims[d])));
  }
  return index[0] + int64_t{grid.dims[0]} * ((index[1] - 1) + int64_t{grid.dims[1]} * (index[2] - 1));
}

// Area coordinates on contact face q of the point at d from its third
// corner, by its edge frames; heights receives the three corner heights.
void area_coordinates(int32_t q, const double d[3], double lambda[3], double heights[3]) {
  for (int k = 0; k < 2; ++k) {
    const int64_t frame = k == 0 ? ip_csup_h1 : ip_csup_h2;
    heights[k] = contact_face_word(frame, q, 4);
    lambda[k] = (d[0] * contact_face_word(frame, q, 1) + d[1] * contact_face_word(frame, q, 2) +
                 d[2] * contact_face_word(frame, q, 3)) /
                heights[k];
  }
  heights[2] = contact_face_word(ip_csup_h3, q, 4);
  lambda[2] = 1.0 - lambda[0] - lambda[1];
}

bool has_free_corner(int32_t face) {
  for (int k = 0; k < 3; ++k)
    if (ia[ip_node_free + corner(face, k) - 1] == 1) return true;
  return false;
}

// Inclusive cell range of a face's search box along one axis; empty when
// first > last.
void cell_range(const ContactFaceGrid& grid, const float* bound, int axis, int32_t& first, int32_t& last) {
  const double extent = grid.box_max[axis] - grid.box_min[axis];
  const double cell = extent / grid.dims[axis];
  first = std::max(1, static_cast<int32_t>(std::trunc((bound[axis] - grid.box_min[axis]) / cell)) + 1);
  last = std::min(grid.dims[axis],
                  static_cast<int32_t>(std::trunc((bound[axis + 3] - grid.box_min[axis]) / cell)) + 1);
}

// Single-core cost of entering one face into the grid (its box of cells).
constexpr int64_t enter_ns_per_face = 30;

// Calls visit(face, cell) for every cell of every face that enters the
// grid, each face's cells once, the faces spread over a team.
template <class Visit>
void for_each_face_cell(const ContactFaceGrid& grid, Visit visit) {
  const int32_t nx = grid.dims[0], ny = grid.dims[1];
  const int32_t faces = n_contact_faces;
  const int32_t team = team_size(faces, enter_ns_per_face);
#pragma omp parallel for schedule(dynamic, 256) num_threads(team) if (team > 1)
  for (int32_t j = 1; j <= faces; ++j) {
    if (!on_exterior(j) || has_free_corner(j)) continue;
    const float* bound = &sa[ip_csup_bound + 6 * int64_t{j - 1}];
    int32_t lo[3], hi[3];
    for (int axis = 0; axis < 3; ++axis) cell_range(grid, bound, axis, lo[axis], hi[axis]);
    for (int32_t k = lo[2]; k <= hi[2]; ++k)
      for (int32_t jj = lo[1]; jj <= hi[1]; ++jj)
        for (int32_t i = lo[0]; i <= hi[0]; ++i) visit(j, i + nx * ((jj - 1) + ny * (k - 1)));
  }
}

// The cells of the boxes of all faces that enter the grid: the entries of
// its lists.
int64_t covered_cells(const ContactFaceGrid& grid) {
  int64_t total = 0;
  const int32_t faces = n_contact_faces;
  const int32_t team = team_size(faces, 10);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1) reduction(+ : total)
  for (int32_t j = 1; j <= faces; ++j) {
    if (!on_exterior(j) || has_free_corner(j)) continue;
    const float* bound = &sa[ip_csup_bound + 6 * int64_t{j - 1}];
    int64_t count = 1;
    for (int axis = 0; axis < 3; ++axis) {
      int32_t lo = 0, hi = 0;
      cell_range(grid, bound, axis, lo, hi);
      count *= std::max(0, hi - lo + 1);
    }
    total += count;
  }
  return total;
}

// The largest count among nx, ny, nz is lowered (all of them on a tie).
void lower_largest(int32_t dims[3]) {
  const int32_t largest = std::max({dims[0], dims[1], dims[2]});
  for (int a = 0; a < 3; ++a)
    if (dims[a] == largest) --dims[a];
}

}  // namespace

void contact_face_bounds(double margin2, double extents[3]) {
  double largest[3] = {0.0, 0.0, 0.0};
  const int32_t faces = n_contact_faces;
  const int32_t team = team_size(faces, 10);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1) reduction(max : largest[:3])
  for (int32_t j = 1; j <= faces; ++j) {
    if (!on_exterior(j)) continue;
    double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
    for (int k = 0; k < 3; ++k) {
      const double* x = node_xyz(corner(j, k));
      for (int d = 0; d < 3; ++d) {
        lo[d] = std::min(lo[d], x[d]);
        hi[d] = std::max(hi[d], x[d]);
      }
    }
    const double b = 0.15 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    float* bound = &sa[ip_csup_bound + 6 * int64_t{j - 1}];
    for (int d = 0; d < 3; ++d) {
      bound[d] = static_cast<float>(lo[d] - margin2 - b);
      bound[d + 3] = static_cast<float>(hi[d] + margin2 + b);
      largest[d] = std::max(largest[d], hi[d] - lo[d]);
    }
  }
  for (int d = 0; d < 3; ++d) extents[d] = largest[d];
}

bool contact_node_box(ContactFaceGrid& grid) {
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  for (int32_t k = 1; k <= n_contact_nodes; ++k) {
    const int32_t node = ia[ip_csup_node + k - 1];
    if (ia[ip_node_free + node - 1] == 1) continue;
    const double* x = node_xyz(node);
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], x[d]);
      hi[d] = std::max(hi[d], x[d]);
    }
  }
  double extent[3];
  for (int d = 0; d < 3; ++d) {
    extent[d] = hi[d] - lo[d];
    lo[d] -= 0.001 * extent[d];
    hi[d] += 0.001 * (hi[d] - lo[d]);
    extent[d] = hi[d] - lo[d];
  }
  const double largest = std::max({extent[0], extent[1], extent[2]});
  if (!(largest > 0.0)) {
    for (int d = 0; d < 3; ++d) grid.box_min[d] = grid.box_max[d] = lo[d] <= hi[d] ? lo[d] : 0.0;
    return false;
  }
  // A flat node set: the thin axis gets a thousandth of the largest extent,
  // so that its cell length and the cell-count estimate stay finite.
  for (int d = 0; d < 3; ++d) {
    grid.box_min[d] = lo[d];
    grid.box_max[d] = lo[d] + std::max(extent[d], 1e-3 * largest);
  }
  return true;
}

void build_contact_face_grid(ContactFaceGrid& grid, double extents[3]) {
  const int64_t n = n_contact_faces;
  int32_t& ratio_word = contact_cell_ratio();
  int32_t ratio = std::max(1, ratio_word);
  const double h = 0.1 * std::max({extents[0], extents[1], extents[2]});
  double floor_size[3];
  for (int d = 0; d < 3; ++d) extents[d] = floor_size[d] = extents[d] + h;
  double e[3];
  for (int d = 0; d < 3; ++d) e[d] = grid.box_max[d] - grid.box_min[d];
  const double cells_wanted = static_cast<double>(static_cast<float>(n * ratio));
  int32_t* dims = grid.dims;
  if (floor_size[0] > 0.0 && floor_size[1] > 0.0 && floor_size[2] > 0.0) {
    const double t = std::cbrt((floor_size[0] * floor_size[1] * floor_size[2]) / (e[0] * e[1] * e[2]) * cells_wanted);
    for (int d = 0; d < 3; ++d) dims[d] = std::max(1, nint(t * e[d] / floor_size[d]));
  } else {
    dims[0] = dims[1] = dims[2] = 1;
  }
  int32_t* ptr = &ia[ip_csup_ptr];
  int64_t cells = 0, total = 0;
  int32_t fullest = 0;
  for (;;) {
    while (int64_t{dims[0]} * dims[1] * dims[2] > std::max<int64_t>(1, n * ratio)) lower_largest(dims);
    cells = int64_t{dims[0]} * dims[1] * dims[2];
    // The entries the faces would make, from their boxes alone: a grid too
    // fine is coarsened before any cell is counted.
    total = covered_cells(grid);
    if (total <= list_entries_per_face * n) break;
    for (int d = 0; d < 3; ++d) dims[d] = std::max(1, nint(0.8 * (dims[d] - 1)));
  }
  std::fill(ptr, ptr + cells + 1, 0);
  for_each_face_cell(grid, [&](int32_t, int64_t cell) {
#pragma omp atomic
    ++ptr[cell - 1];
  });
  fullest = 0;
  for (int64_t c = 0; c < cells; ++c) fullest = std::max(fullest, ptr[c]);
  for (int64_t c = 1; c <= cells; ++c) ptr[c] += ptr[c - 1];
  // The running sums hold the last entry of each cell; filling each cell
  // from its end leaves its sum at its start minus one. The team enters the
  // faces in any order; each cell's faces are then put in descending order,
  // the order of entering them one by one in ascending order.
  for_each_face_cell(grid, [&](int32_t face, int64_t cell) {
    int32_t at;
#pragma omp atomic capture
    at = ptr[cell - 1]--;
    ia[ip_csup_list + at - 1] = face;
  });
  const int32_t cell_team = team_size(cells, 20);
#pragma omp parallel for schedule(dynamic, 1024) num_threads(cell_team) if (cell_team > 1)
  for (int64_t c = 0; c < cells; ++c) {
    int32_t* first = &ia[ip_csup_list + ptr[c]];
    int32_t* last = &ia[ip_csup_list + ptr[c + 1]];
    if (last - first > 1) std::sort(first, last, std::greater<int32_t>());
  }
  int32_t entered = 0;
  const int32_t faces = n_contact_faces;
  const int32_t face_team = team_size(faces, 10);
#pragma omp parallel for schedule(static) num_threads(face_team) if (face_team > 1) reduction(+ : entered)
  for (int32_t j = 1; j <= faces; ++j) {
    if (!on_exterior(j) || has_free_corner(j)) continue;
    const float* bound = &sa[ip_csup_bound + 6 * int64_t{j - 1}];
    bool any = true;
    for (int axis = 0; axis < 3; ++axis) {
      int32_t lo = 0, hi = 0;
      cell_range(grid, bound, axis, lo, hi);
      any = any && lo <= hi;
    }
    if (any) ++entered;
  }
  // The count and the entering each visit every cell of every face's box
  // once; the sizing passes visit none.
  contact_search_work.cell_visits.fetch_add(2 * total, std::memory_order_relaxed);
  contact_search_work.faces_entered.fetch_add(entered, std::memory_order_relaxed);
  for (int64_t c = 0; c <= cells; ++c) ++ptr[c];
  if (fullest < 10) --ratio;
  if (fullest > 100) ++ratio;
  ratio_word = std::min(ratio, 20);
}

int32_t find_contact_candidates(const ContactFaceGrid& grid, double margin2) {
  const int64_t points = n_contact_points;
  const int32_t slots = max_contact_candidates;
  std::fill(&ia[ip_csup_gpu_coll], &ia[ip_csup_gpu_coll] + points * slots, 0);
  const int64_t xc = current_point_buffer();
  int32_t max_found = 0;
  int64_t searched = 0, tests = 0;
  const int32_t faces = n_contact_faces;
  const int32_t team = team_size(faces, candidate_ns_per_face);
#pragma omp parallel for schedule(dynamic, 64) reduction(max : max_found) reduction(+ : searched, tests) \
    num_threads(team) if (team > 1)
  for (int32_t i = 1; i <= faces; ++i) {
    if (ia[ip_csup_active + i - 1] != 1 || !on_exterior(i)) continue;
    const double ni[3] = {contact_face_word(ip_csup_norm, i, 1), contact_face_word(ip_csup_norm, i, 2),
                          contact_face_word(ip_csup_norm, i, 3)};
    for (int32_t p = ia[ip_csup_ptr_pene + i - 1]; p < ia[ip_csup_ptr_pene + i]; ++p) {
      const double* x = &ra[xc + 3 * int64_t{p - 1}];
      const int64_t cell = cell_of(grid, x);
      int32_t m = 0;
      ++searched;
      tests += ia[ip_csup_ptr + cell] - ia[ip_csup_ptr + cell - 1];
      for (int32_t at = ia[ip_csup_ptr + cell - 1]; at < ia[ip_csup_ptr + cell]; ++at) {
        const int32_t q = ia[ip_csup_list + at - 1];
        const double nq[3] = {contact_face_word(ip_csup_norm, q, 1), contact_face_word(ip_csup_norm, q, 2),
                              contact_face_word(ip_csup_norm, q, 3)};
        if (nq[0] * ni[0] + nq[1] * ni[1] + nq[2] * ni[2] > -0.05) continue;
        if (contact_face_degenerate(q)) continue;
        const double allowance = static_cast<double>(sa[ip_csup_crv + i - 1]) + margin2 +
                                 sa[ip_csup_pene + p - 1] + sa[ip_csup_crv + q - 1];
        const double* x3 = node_xyz(corner(q, 2));
        const double d[3] = {x[0] - x3[0], x[1] - x3[1], x[2] - x3[2]};
        const double z = d[0] * nq[0] + d[1] * nq[1] + d[2] * nq[2];
        if (std::abs(z) > allowance) continue;
        double lambda[3], heights[3];
        area_coordinates(q, d, lambda, heights);
        double outside = 0.0;
        for (int k = 0; k < 3; ++k)
          outside = std::max(outside, std::max({lambda[k] - 1.0, -lambda[k], 0.0}) * heights[k]);
        if (outside > 0.0 && std::sqrt(z * z + outside * outside) > allowance) continue;
        if (m == slots) break;
        ++m;
        ia[ip_csup_gpu_coll + int64_t{m - 1} * points + p - 1] = q;
      }
      max_found = std::max(max_found, m);
    }
  }
  contact_search_work.points_searched.fetch_add(searched, std::memory_order_relaxed);
  contact_search_work.candidate_tests.fetch_add(tests, std::memory_order_relaxed);
  return max_found;
}

namespace {

// Depth of the element that owns contact face q behind its parent face:
// the element's volume over the parent face's area (0 for shells).
double element_depth(int32_t q) {
  const int32_t e = ia[ip_csup_element + 2 * int64_t{q - 1}];
  const int32_t t = ia[ip_csup_element + 2 * int64_t{q - 1} + 1];
  if (!is_solid_family(t) || e < 1 || e > element_count[t]) return 0.0;
  const int32_t points = points_per_element[t];
  double volume = 0.0;
  for (int32_t k = 0; k < points; ++k) volume += ra[*family_segments[t].volume + int64_t{e - 1} * points + k];
  const double area = ra[ip_face_area + ia[ip_csup_face + q - 1] - 1];
  return area > 0.0 ? volume / area : 0.0;
}

bool share_a_corner(int32_t i, int32_t q) {
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (corner(i, a) == corner(q, b)) return true;
  return false;
}

// The points of contact face i found behind an opposed face of grid, added
// to out (see below).
void initial_penetrations_of_face(const ContactFaceGrid& grid, double margin2, int64_t xc, int32_t i,
                                  std::vector<InitialContactPenetration>& out) {
  if (ia[ip_csup_active + i - 1] != 1 || !on_exterior(i) || contact_face_degenerate(i)) return;
  const double ni[3] = {contact_face_word(ip_csup_norm, i, 1), contact_face_word(ip_csup_norm, i, 2),
                        contact_face_word(ip_csup_norm, i, 3)};
  const int32_t part_i = ia[ip_csup_part + i - 1];
  for (int32_t p = ia[ip_csup_ptr_pene + i - 1]; p < ia[ip_csup_ptr_pene + i]; ++p) {
    const double* x = &ra[xc + 3 * int64_t{p - 1}];
    const int64_t cell = cell_of(grid, x);
    for (int32_t at = ia[ip_csup_ptr + cell - 1]; at < ia[ip_csup_ptr + cell]; ++at) {
      const int32_t q = ia[ip_csup_list + at - 1];
      if (contact_face_degenerate(q) || share_a_corner(i, q)) continue;
      const double nq[3] = {contact_face_word(ip_csup_norm, q, 1), contact_face_word(ip_csup_norm, q, 2),
                            contact_face_word(ip_csup_norm, q, 3)};
      if (nq[0] * ni[0] + nq[1] * ni[1] + nq[2] * ni[2] > -0.05) continue;
      const int32_t part_q = ia[ip_csup_part + q - 1];
      if (part_i <= 0 || part_q <= 0) continue;
      const int32_t entry = ia[ip_csup_p2p_cid + int64_t{part_q - 1} * n_parts + part_i - 1];
      if (entry == 0) continue;
      const double* x3 = node_xyz(corner(q, 2));
      const double d[3] = {x[0] - x3[0], x[1] - x3[1], x[2] - x3[2]};
      const double depth = -(d[0] * nq[0] + d[1] * nq[1] + d[2] * nq[2]);
      const double allowance = static_cast<double>(sa[ip_csup_crv + i - 1]) + margin2 + sa[ip_csup_crv + q - 1];
      if (!(depth > allowance) || !(depth < element_depth(q))) continue;
      double lambda[3], heights[3];
      area_coordinates(q, d, lambda, heights);
      if (lambda[0] < 0.0 || lambda[1] < 0.0 || lambda[2] < 0.0) continue;
      out.push_back({std::abs(entry), p, i, q, depth});
    }
  }
}

}  // namespace

// The first step of a fresh run: every contact point that lies behind an
// opposed contact face of a part it makes contact with, within the face's
// footprint and within the depth of the face's element, but farther than
// the search distance of its candidates (allowance), starts inside that
// body too deep for any contact to catch; it is added to
// initial_contact_penetrations for the report. The faces enter a grid with
// boxes grown by the largest element depth, once.
void find_initial_penetrations(double margin2) {
  double deepest = 0.0;
  const int32_t all_faces = n_contact_faces;
  const int32_t depth_team = team_size(all_faces, 20);
#pragma omp parallel for schedule(static) num_threads(depth_team) if (depth_team > 1) reduction(max : deepest)
  for (int32_t q = 1; q <= all_faces; ++q)
    if (ia[ip_csup_active + q - 1] == 1 && on_exterior(q)) deepest = std::max(deepest, element_depth(q));
  if (deepest == 0.0) return;
  double extents[3];
  contact_face_bounds(2.0 * deepest, extents);
  ContactFaceGrid grid;
  if (!contact_node_box(grid)) return;
  // The grid's cell ratio adapts at every build; this build leaves it as
  // the candidate search had it.
  const int32_t ratio = contact_cell_ratio();
  build_contact_face_grid(grid, extents);
  contact_cell_ratio() = ratio;
  // The faces in blocks spread over the team; each block keeps what it
  // finds, and the blocks are added in face order.
  const int64_t xc = current_point_buffer();
  const int32_t faces = n_contact_faces;
  const int32_t blocks = (faces + faces_per_block - 1) / faces_per_block;
  std::vector<std::vector<InitialContactPenetration>> found(blocks);
  const int32_t team = team_size(faces, candidate_ns_per_face);
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t last = std::min(faces, (b + 1) * faces_per_block);
    for (int32_t i = b * faces_per_block + 1; i <= last; ++i)
      initial_penetrations_of_face(grid, margin2, xc, i, found[b]);
  }
  for (const std::vector<InitialContactPenetration>& block : found)
    initial_contact_penetrations.insert(initial_contact_penetrations.end(), block.begin(), block.end());
}


void search_contact_candidates(int32_t& max_found) {
  contact_search_work.rebuilds.fetch_add(1, std::memory_order_relaxed);
  if (sim_time == 0.0) find_initial_penetrations(2.0 * contact_search_margin);
  const double margin2 = 2.0 * contact_search_margin;
  double extents[3];
  contact_face_bounds(margin2, extents);
  ContactFaceGrid grid;
  if (!contact_node_box(grid)) {
    // One empty cell: no face enters, every list stays empty.
    ia[ip_csup_ptr] = ia[ip_csup_ptr + 1] = 1;
    std::fill(&ia[ip_csup_gpu_coll], &ia[ip_csup_gpu_coll] + int64_t{n_contact_points} * max_contact_candidates, 0);
    max_found = 0;
    return;
  }
  build_contact_face_grid(grid, extents);
  max_found = find_contact_candidates(grid, margin2);
}
