// What glue points and spot welds share: points on faces and in elements
// at stored local coordinates, the glue normal, spreading a point force or
// mass over the nodes that place the point, the boxes of the set-up
// searches and the rows of their time-history files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "database/face_queries.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "model/setup_support.h"
#include "state/mesh_counts.h"
#include <algorithm>
#include <cmath>

inline constexpr int32_t connector_label_width = 30;

// The point of the face at its local coordinates (area coordinates of a
// triangle, or xi, eta), from the current node coordinates.
void face_point_at(int32_t face, const double local[3], double x[3]);

// Element local coordinates kept as three reals: the first two, then the
// third, or the axial coordinate of a prism (families 7 to 9).
void store_element_local(int32_t family, const double local[4], double stored[3]);
void element_local_from_stored(int32_t family, const double stored[3], double local[4]);
// Local coordinates of x in the element, located to about 1e-12 so that a
// point placed on a face starts where it was placed.
void locate_connector_point(const double x[3], int32_t element, int32_t family, double local[4]);
// The point of the element at stored local coordinates.
void element_point_at(int32_t element, int32_t family, const double stored[3], double x[3]);

// The first owner of a face (element index and family).
void face_first_owner(int32_t face, int32_t& element, int32_t& family);

// unit(u1 - u2), u1 and u2 the unit normals of the two faces at their
// local points; zero when they cancel.
void glue_direction(int32_t face1, const double local1[3], int32_t face2, const double local2[3], double n[3]);

// sign * N f onto the face's nodes (N the shape values at the local point),
// or onto the element's nodes.
void spread_on_face(int32_t face, const double local[3], const double f[3], double sign);
void spread_on_element(int32_t element, int32_t family, const double stored[3], const double f[3], double sign);
// Mass m onto the face's nodes by their non-negative weights at the point:
// into the nodal masses, or into node_mass (n_nodes values) when given.
void add_face_mass(int32_t face, const double local[3], double mass, double* node_mass = nullptr);

// Lower x, y, z and upper x, y, z of the points (three doubles each),
// grown on every side by `grow`.
void box_of_points(std::span<const double> xyz, double grow_fraction, double grow_at_least, double box[6]);
// The faces of the list whose corner box, grown on every side by the root
// of the face's area plus margin, overlaps the box.
std::vector<int32_t> faces_near_box(const std::vector<int32_t>& faces, const double box[6], double margin);

// One row: the time field, the ID in ten columns, then each value as E13.5.
void write_connector_row(std::FILE* file, const std::string& time_field, int32_t id, std::span<const double> values);

// Faces sorted into a grid over a box: about one cell per face of the
// model, each face in every cell that its corner box, grown by the root of
// its area plus the margin, overlaps; within a cell the faces keep their
// order. A box without extent is one cell.
struct FaceCellGrid {
  double lower[3] = {}, cell[3] = {1.0, 1.0, 1.0};
  int32_t counts[3] = {1, 1, 1};
  std::vector<std::vector<int32_t>> cells;

  FaceCellGrid(const double box[6], const std::vector<int32_t>& faces, double margin) {
    double extent[3];
    for (int d = 0; d < 3; ++d) {
      lower[d] = box[d];
      extent[d] = box[d + 3] - box[d];
    }
    const double volume = extent[0] * extent[1] * extent[2];
    const double total = std::max(1, n_faces);
    if (volume > 0.0) {
      const double edge = std::cbrt(volume / total);
      for (int d = 0; d < 3; ++d) counts[d] = round_half_away(extent[d] / edge) + 1;
      while (int64_t{counts[0]} * counts[1] * counts[2] > total) {
        const int32_t largest = std::max({counts[0], counts[1], counts[2]});
        if (largest == 1) break;
        for (int32_t& n : counts)
          if (n == largest) --n;
      }
      for (int d = 0; d < 3; ++d) cell[d] = extent[d] / counts[d];
    } else {
      for (int d = 0; d < 3; ++d) counts[d] = 1, cell[d] = 1.0;
    }
    cells.resize(static_cast<size_t>(counts[0]) * counts[1] * counts[2]);
    for (const int32_t f : faces) {
      const double grow = std::sqrt(std::max(0.0, ra[ip_face_area + f - 1])) + margin;
      int32_t lo[3], hi[3];
      for (int d = 0; d < 3; ++d) {
        double a = 1e30, b = -1e30;
        for (int k = 0; k < 4; ++k) {
          const int32_t node = ia[face_record(f) + k];
          if (node == 0) continue;
          a = std::min(a, ra[ip_node_coord + 3 * int64_t{node - 1} + d]);
          b = std::max(b, ra[ip_node_coord + 3 * int64_t{node - 1} + d]);
        }
        lo[d] = index_of(d, a - grow);
        hi[d] = index_of(d, b + grow);
      }
      for (int32_t k = lo[2]; k <= hi[2]; ++k)
        for (int32_t j = lo[1]; j <= hi[1]; ++j)
          for (int32_t i = lo[0]; i <= hi[0]; ++i) cells[cell_index(i, j, k)].push_back(f);
    }
  }
  int32_t index_of(int d, double x) const {
    if (counts[d] == 1) return 1;
    const double c = std::trunc((x - lower[d]) / cell[d]) + 1.0;
    return static_cast<int32_t>(std::clamp(c, 1.0, static_cast<double>(counts[d])));
  }
  size_t cell_index(int32_t i, int32_t j, int32_t k) const {
    return static_cast<size_t>(i - 1) + static_cast<size_t>(counts[0]) * (j - 1) +
           static_cast<size_t>(counts[0]) * counts[1] * (k - 1);
  }
  const std::vector<int32_t>& faces_at(const double x[3]) const {
    return cells[cell_index(index_of(0, x[0]), index_of(1, x[1]), index_of(2, x[2]))];
  }
};
