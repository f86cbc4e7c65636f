/*
 * Finds particles lying within solid elements and empties their slots. A box around the contact
 * nodes, clipped to the domain, is cut into buckets; contact faces are listed per bucket, and
 * buckets that solid elements touch are marked. Particles in marked buckets are located, in
 * parallel, in the elements attached to the faces of their bucket row, with one flag per particle
 * as the result. A serial pass then changes the particle arrays and the energy total. Bucket,
 * particle, face and element numbers count from 1.
 */
#include "particles/particle_inside_structure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contact/node_bucket_grid.h"
#include "database/element_families.h"
#include "database/element_geometry.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/split_groups.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "report/input_errors.h"
#include "state/energy_terms.h"
#include "state/family_codes.h"
#include "state/particle_counts.h"

namespace {

constexpr int32_t extra_face_nodes[7] = {0, 0, 0, 3, 5, 7, 12};
constexpr int32_t bucket_capacity = 40;

struct Grid {
  double box[6] = {};
  double cell[3] = {1, 1, 1};
  int32_t n[3] = {1, 1, 1};
  // Bucket (1-based per axis) of a coordinate, clamped into the grid: a
  // point on the upper face of the box would fall one bucket beyond it.
  int32_t index(int a, double x) const {
    return std::clamp(static_cast<int32_t>(std::floor((x - box[a]) / cell[a])) + 1, 1, n[a]);
  }
  // x runs fastest, then y, then z. With n = {4, 3, 2}, bucket (2, 3, 1) is 2 + 4 * 2 = 10 and the
  // last one is 24.
  int64_t bucket(int32_t i, int32_t j, int32_t k) const {
    return i + int64_t{n[0]} * ((j - 1) + int64_t{n[1]} * (k - 1));
  }
};

const double* node_xyz(int32_t node) { return ra + ip_node_coord + 3 * static_cast<int64_t>(node - 1); }

// Corners (a triangle's fourth repeats its third) and higher-order nodes.
template <class Visit>
void face_nodes(int32_t f, Visit visit) {
  const int32_t* corners = ia + ip_face_1 + 6 * static_cast<int64_t>(f - 1);
  for (int k = 0; k < 4; ++k) visit(corners[k] != 0 ? corners[k] : corners[2]);
  const int32_t type = corners[4];
  const int32_t extra = type >= 1 && type <= 6 ? extra_face_nodes[type] : 0;
  for (int32_t k = 0; k < extra; ++k) visit(ia[ip_face_5 + ia[ip_face_4 + f - 1] + k - 1]);
}

// The face bucket grid over the contact faces, coarsened until the
// entries fit 40 a face.
void build_face_buckets(Grid& g, int32_t faces) {
  int32_t* ptr = ia + ip_pdomain_ptr_fbuk - 1;
  int32_t* list = ia + ip_pdomain_fbuk - 1;
  int32_t* ranges = ia + ip_pdomain_facebuk - 1;
  const int32_t* face = ia + ip_pdomain_face - 1;
  int32_t target = std::max(1, faces);
  float factor = 1.0f;
  for (;;) {
    // Each retry shrinks the target by the last overshoot: 1000 faces with 80000 entries, against
    // 40000 allowed, give a factor of 0.5 and a target of 500. With larger buckets a face is
    // listed in fewer of them.
    target = std::max(1, static_cast<int32_t>(static_cast<float>(target) * factor));
    bucket_grid_size(target, g.box, g.cell, g.n);
    const int64_t buckets = int64_t{g.n[0]} * g.n[1] * g.n[2];
    std::fill(ptr + 1, ptr + faces + 2, 0);
    std::vector<int64_t> count(static_cast<size_t>(buckets) + 2, 0);
    for (int32_t p = 1; p <= faces; ++p) {
      int32_t* r = ranges + 6 * static_cast<int64_t>(p - 1);
      // An empty range, low 1 and high 0 on each axis, is stored first, so that a face skipped as
      // outside adds nothing when the fill loops run over its range.
      r[1] = r[2] = r[3] = 1;
      r[4] = r[5] = r[6] = 0;
      double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
      face_nodes(face[p], [&](int32_t node) {
        for (int a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], node_xyz(node)[a]);
          hi[a] = std::max(hi[a], node_xyz(node)[a]);
        }
      });
      int32_t range[6];
      bool outside = false;
      for (int a = 0; a < 3; ++a) {
        range[a] = std::max(1, static_cast<int32_t>((lo[a] - g.box[a]) / g.cell[a]) + 1);
        range[a + 3] = std::min(g.n[a], static_cast<int32_t>((hi[a] - g.box[a]) / g.cell[a]) + 1);
        // The cast cuts toward zero, so a face ending 0.4 cells below the box still gets bucket 1.
        // The direct test of hi against the box is what rejects it.
        if (range[a] > g.n[a] || range[a + 3] < 1 || hi[a] < g.box[a]) outside = true;
      }
      if (outside) continue;
      for (int k = 0; k < 6; ++k) r[1 + k] = range[k];
      for (int32_t k = range[2]; k <= range[5]; ++k)
        for (int32_t j = range[1]; j <= range[4]; ++j)
          for (int32_t i = range[0]; i <= range[3]; ++i) ++count[static_cast<size_t>(g.bucket(i, j, k))];
    }
    // After the running sum, count[m] is the position of the last entry of bucket m. Sizes 2, 0, 3
    // become 2, 2, 5.
    for (int64_t m = 1; m <= buckets; ++m) count[static_cast<size_t>(m)] += count[static_cast<size_t>(m - 1)];
    const int64_t total = count[static_cast<size_t>(buckets)];
    if (total > int64_t{bucket_capacity} * faces) {
      factor = static_cast<float>(static_cast<double>(bucket_capacity) * faces / static_cast<double>(total));
      continue;
    }
    for (int32_t p = 1; p <= faces; ++p) {
      const int32_t* r = ranges + 6 * static_cast<int64_t>(p - 1);
      for (int32_t k = r[3]; k <= r[6]; ++k)
        for (int32_t j = r[2]; j <= r[5]; ++j)
          for (int32_t i = r[1]; i <= r[4]; ++i) {
            // Each bucket fills from its end down, which leaves count one below its first entry:
            // 2, 2, 5 goes to 0, 2, 2, and the starts become 1, 3, 3 with 6 as the closing value.
            int64_t& end = count[static_cast<size_t>(g.bucket(i, j, k))];
            list[end] = p;
            --end;
          }
    }
    // count(m) now holds the entries before bucket m: starts are one more.
    // The last bucket ends after all entries.
    for (int64_t m = 1; m <= buckets; ++m) ptr[m] = static_cast<int32_t>(count[static_cast<size_t>(m)] + 1);
    ptr[buckets + 1] = static_cast<int32_t>(total + 1);
    return;
  }
}

// Families 1, 3 and 5 accept a coordinate of exactly zero, so a point on the surface counts as
// inside. Families 2, 4 and 6 allow a margin of 0.001 beyond 1. Families 7 to 9 reject zero in the
// first three coordinates.
bool inside_element(int32_t family, const double local[4]) {
  switch (family) {
    case 1: case 3: case 5: return std::min({local[0], local[1], local[2], local[3]}) >= 0.0;
    case 2: case 4: case 6: return std::max({std::fabs(local[0]), std::fabs(local[1]), std::fabs(local[2])}) <= 1.001;
    case 7: case 8: case 9:
      return std::min({local[0], local[1], local[2]}) > 0.0 && std::fabs(local[3]) <= 1.0;
    default: return false;
  }
}

}  // namespace

void contact_node_box(const int32_t* nodes, int32_t count, double box[6]) {
  for (int a = 0; a < 3; ++a) {
    box[a] = 1e20;
    box[a + 3] = -1e20;
  }
  for (int32_t k = 0; k < count; ++k)
    for (int a = 0; a < 3; ++a) {
      box[a] = std::min(box[a], node_xyz(nodes[k])[a]);
      box[a + 3] = std::max(box[a + 3], node_xyz(nodes[k])[a]);
    }
}

void flag_particles_inside_structure() {
  const int32_t* idata = ia + ip_pdomain_idata - 1;
  const float* rdata = sa + ip_pdomain_rdata - 1;
  const int32_t counts[4] = {idata[domain_iword::air_count], idata[domain_iword::he_count],
                             idata[domain_iword::soil_count], idata[domain_iword::sph_count]};
  const int32_t total = counts[0] + counts[1] + counts[2] + counts[3];
  const int32_t faces = ia[ip_pdomain_ptr_face + 1] - ia[ip_pdomain_ptr_face];
  const int32_t nodes = ia[ip_pdomain_ptr_node + 1] - ia[ip_pdomain_ptr_node];
  Grid g;
  contact_node_box(ia + ip_pdomain_node, nodes, g.box);
  // The box grows by a thousandth of its longest edge, 0.002 for an edge of 2, so that a flat
  // contact still gets some depth. The domain box then limits it.
  const double widen = 0.001 * std::max({g.box[3] - g.box[0], g.box[4] - g.box[1], g.box[5] - g.box[2]});
  for (int a = 0; a < 3; ++a) {
    g.box[a] = std::max(g.box[a] - widen, double{rdata[domain_rword::box_lo + a]});
    g.box[a + 3] = std::min(g.box[a + 3] + widen, double{rdata[domain_rword::box_hi + a]});
  }
  // One byte per particle lets threads set neighbouring flags at the same time, which a packed
  // vector of bool would not allow.
  std::vector<unsigned char> out(static_cast<size_t>(total), 0);
  if (faces > 0) {
    build_face_buckets(g, faces);
    // Buckets that some solid element's box touches.
    const int64_t buckets = int64_t{g.n[0]} * g.n[1] * g.n[2];
    // The marks reject a particle before any element is located. Element boxes reaching past the
    // grid are clamped to its border buckets, which may mark extra ones but leaves out none.
    std::vector<unsigned char> mark(static_cast<size_t>(buckets) + 1, 0);
    for (int32_t f = 1; f <= 9; ++f)
      for (int32_t e = 1; e <= element_count[f]; ++e) {
        double b[6];
        element_bounding_box(e, f, b);
        int32_t lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
          lo[a] = g.index(a, b[a]);
          hi[a] = g.index(a, b[a + 3]);
        }
        for (int32_t k = lo[2]; k <= hi[2]; ++k)
          for (int32_t j = lo[1]; j <= hi[1]; ++j)
            for (int32_t i = lo[0]; i <= hi[0]; ++i) mark[static_cast<size_t>(g.bucket(i, j, k))] = 1;
      }
    const int32_t* ptr = ia + ip_pdomain_ptr_fbuk - 1;
    const int32_t* list = ia + ip_pdomain_fbuk - 1;
    const int32_t* face = ia + ip_pdomain_face - 1;
    const float* coord = sa + ip_pdomain_coord;
#pragma omp parallel
    {
      // Stamps per family and element: each candidate element is located
      // once per particle (the stamp holds the last particle number).
      std::vector<std::vector<int32_t>> stamp(10);
      // Zero is below every particle number, so no element starts out as tried. As p differs for
      // each particle, the stamps need no clearing in between.
      for (int32_t f = 1; f <= 9; ++f) stamp[f].assign(static_cast<size_t>(element_count[f]) + 1, 0);
#pragma omp for schedule(dynamic, 256)
      for (int32_t p = 1; p <= total; ++p) {
        if (ia[ip_pdomain_element + 2 * static_cast<int64_t>(p - 1)] != 0) continue;
        if (ia[ip_pdomain_leak + p - 1] != 0) continue;  // empty or reserved slot
        const double x[3] = {coord[4 * static_cast<int64_t>(p - 1)], coord[4 * static_cast<int64_t>(p - 1) + 1],
                             coord[4 * static_cast<int64_t>(p - 1) + 2]};
        bool in_box = true;
        for (int a = 0; a < 3; ++a) in_box = in_box && x[a] > g.box[a] && x[a] < g.box[a + 3];
        if (!in_box) continue;
        const int32_t bi = g.index(0, x[0]), bj = g.index(1, x[1]), bk = g.index(2, x[2]);
        if (mark[static_cast<size_t>(g.bucket(bi, bj, bk))] == 0) continue;
        // The particle's own bucket first, then the rest of its row along x.
        bool found = false;
        // For bi = 3 and five buckets the row is tried as 3, 2, 1, 4, 5. A particle deep in a
        // large element may have no face in its own bucket, so the search goes along x for a face
        // that leads to that element.
        for (int32_t step = 0; step < g.n[0] && !found; ++step) {
          const int32_t i = step == 0 ? bi : (step < bi ? bi - step : step + 1);
          const int64_t m = g.bucket(i, bj, bk);
          for (int32_t at = ptr[m]; at < ptr[m + 1] && !found; ++at) {
            // The list holds positions in the contact face table, which face turns into model face
            // numbers. ip_face_2 bounds the face's pairs of element and family in ip_face_3.
            const int32_t f = face[list[at]];
            for (int32_t k = ia[ip_face_2 + f - 1]; k < ia[ip_face_2 + f] && !found; ++k) {
              const int32_t e = ia[ip_face_3 + 2 * static_cast<int64_t>(k - 1)];
              const int32_t family = ia[ip_face_3 + 2 * static_cast<int64_t>(k - 1) + 1];
              if (!is_solid_family(family)) continue;
              int32_t& s = stamp[family][static_cast<size_t>(e)];
              // An element reached again through another face or bucket has already failed for
              // this particle, as a success would have ended the loops.
              if (s == p) continue;
              s = p;
              double local[4];
              locate_in_element(x, e, family, local);
              found = inside_element(family, local);
            }
          }
        }
        if (found) out[static_cast<size_t>(p - 1)] = 1;
      }
    }
  }
  // Take the particles out, in particle order, with the energy they carried.
  const int32_t he_first = counts[0] + 1, he_last = counts[0] + counts[1];
  for (int32_t p = 1; p <= total; ++p) {
    if (out[static_cast<size_t>(p - 1)] == 0) continue;
    const double m = sa[ip_pdomain_mass + p - 1];
    const bool he = p >= he_first && p <= he_last;
    // HE particles keep velocity and, in the fourth word, energy in ip_pdomain_edet. For the
    // others v points into ip_pdomain_velo, so the energy must be taken before the velocity is
    // cleared.
    const float* v = he ? sa + ip_pdomain_edet + 5 * static_cast<int64_t>(p - 1) : sa + ip_pdomain_velo + 4 * static_cast<int64_t>(p - 1);
    const double e = he ? double{sa[ip_pdomain_edet + 5 * static_cast<int64_t>(p - 1) + 3]} : double{sa[ip_pdomain_eint + p - 1]};
    const float v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    energy_terms.particle_internal_energy -= e + m * double{v2} / 2.0;
    for (int a = 0; a < 3; ++a) {
      sa[ip_pdomain_velo + 4 * static_cast<int64_t>(p - 1) + a] = 0.0f;
      sa[ip_pdomain_coord + 4 * static_cast<int64_t>(p - 1) + a] = rdata[domain_rword::box_lo + a];
      sa[ip_pdomain_ini_coord + 3 * static_cast<int64_t>(p - 1) + a] = rdata[domain_rword::box_lo + a];
      sa[ip_pdomain_old_coord + 3 * static_cast<int64_t>(p - 1) + a] = rdata[domain_rword::box_lo + a];
    }
    sa[ip_pdomain_eint + p - 1] = -1.0f;
    ia[ip_pdomain_leak + p - 1] = 1;
  }
  // A kind whose every slot is empty leaves the model meaningless.
  struct Check {
    int32_t kind, message;
  };
  constexpr Check checks[] = {{0, 120}, {2, 121}, {1, 122}, {3, 207}};
  int32_t first[4] = {1, counts[0] + 1, counts[0] + counts[1] + 1, counts[0] + counts[1] + counts[2] + 1};
  for (const Check& c : checks) {
    // A kind without slots would pass as all empty, so it is skipped. For the rest only state 1
    // counts as empty: one slot in another state keeps the kind from being reported.
    if (counts[c.kind] == 0) continue;
    bool all_empty = true;
    for (int32_t p = first[c.kind]; p < first[c.kind] + counts[c.kind] && all_empty; ++p)
      all_empty = ia[ip_pdomain_leak + p - 1] == 1;
    if (all_empty) input_error(command_particle_domain, 1, 1, 1, c.message, 1);
  }
}
