// Small element models laid out directly in the model database (the mesh
// build is not needed): node coordinates, element node lists and every
// per-family segment the element phases use; the reference state set up as
// model set-up does it; and a stand-in elastic law for the stress phase.
// Shared by the element tests and the element benchmark.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "maths/reference_nodes.h"
#include "state/run_control.h"

namespace element_test {

inline const char* const family_names[10] = {"",     "tetl", "hexl", "tetq", "hexq",
                                             "tetc", "hexc", "pril", "priq", "pric"};

// Grad values per point (tetl per element).
inline constexpr int grad_values[10] = {0, 12, 9, 12, 9, 12, 9, 9, 12, 12};

// Physical position of a node given by its local coordinates: hexahedra the
// cube [-1, 1]^3, tetrahedra the unit corner tetrahedron, prisms a right
// triangle of unit legs over z in [-1, 1], numbered as each family expects
// (the quadratic and cubic prisms' first corners run clockwise seen from +z).
inline std::array<double, 3> reference_position(int family, const reference_nodes::Local& l) {
  switch (family) {
    case 1:
    case 3:
    case 5: return {l[1], l[2], l[3]};
    case 7: return {l[0], l[1], l[3]};
    case 8:
    case 9: return {l[1], l[0], l[3]};
    default: return {l[0], l[1], l[2]};
  }
}

// The stand-in elastic law: sigma += lambda tr(deps) I + 2 mu deps, with
// engineering shears (sigma12 += mu dgamma12), on every point of every family.
inline void elastic_stress_update(double lambda, double mu) {
  for (int f = 1; f <= 9; ++f) {
    const int32_t count = element_count[f];
    const int64_t per = points_per_element[f];
    double* stress = ra + *family_segments[f].stress;
    const double* deps = ra + *element_kernels::phase_segments[f].deps;
#pragma omp parallel for schedule(static)
    for (int32_t e = 0; e < count; ++e)
      for (int64_t p = e * per; p < (e + 1) * per; ++p) {
        double* s = stress + 6 * p;
        const double* d = deps + 6 * p;
        const double tr = d[0] + d[1] + d[2];
        for (int i = 0; i < 3; ++i) s[i] += lambda * tr + 2.0 * mu * d[i];
        for (int i = 3; i < 6; ++i) s[i] += mu * d[i];
      }
  }
}

inline void put_i(const std::string& name, const std::vector<int32_t>& values) {
  db_reserve_ia(name, 1, values.data(), static_cast<int32_t>(values.size()));
}
inline void put_r(const std::string& name, const std::vector<double>& values) {
  db_reserve_ra(name, 1, values.data(), static_cast<int32_t>(values.size()));
}
inline void room(const std::string& name, const char* kind, int64_t count) {
  db_resize_by(name, 1, count, kind);
}

// Lays out the model: node coordinates (initial = current) and, per
// family code, the element node lists (1-based nodes). One part of
// material type `material_type`.
inline void build_model(const std::vector<std::array<double, 3>>& nodes,
           const std::vector<std::vector<int32_t>> (&elements)[10], int material_type = 1) {
  n_nodes = static_cast<int32_t>(nodes.size());
  std::vector<double> xyz;
  for (const auto& p : nodes) xyz.insert(xyz.end(), p.begin(), p.end());
  put_r("ip_node_coord", xyz);
  put_r("ip_node_ini_coord", xyz);
  room("ip_node_force", "r", 3 * static_cast<int64_t>(n_nodes));
  n_parts = n_materials = 1;
  put_i("ip_part_matid", {1});
  put_i("ip_mat_type", {material_type});
  for (int f = 1; f <= 9; ++f) {
    const int64_t count = static_cast<int64_t>(elements[f].size());
    element_count[f] = static_cast<int32_t>(count);
    if (count == 0) continue;
    const int64_t pts = count * points_per_element[f];
    std::vector<int32_t> list;
    for (const auto& e : elements[f]) list.insert(list.end(), e.begin(), e.end());
    const std::string stem = std::string("ip_") + family_names[f] + "_";
    put_i(stem + "node", list);
    put_i(stem + "pid", std::vector<int32_t>(count, 1));
    room(stem + "fail", "i", count);
    room(stem + "inifmat_flg", "i", count);
    for (const char* q : {"volume", "inivol"}) room(stem + q, "r", pts);
    for (const char* q : {"dxi_dx", "dxi_dy"}) room(stem + q, "r", pts * grad_values[f]);
    for (const char* q : {"fmat", "ini_fmat", "rmat"}) room(stem + q, "r", pts * 9);
    for (const char* q : {"strain", "deps", "stress"}) room(stem + q, "r", pts * 6);
    std::vector<double> identity;
    for (int64_t p = 0; p < pts; ++p) identity.insert(identity.end(), {1, 1, 1, 0, 0, 0});
    put_r(stem + "umat", identity);
    put_r(stem + "uinv", identity);
    room(stem + "esize", "r", count);
    std::vector<double> size_sf;
    for (int64_t e = 0; e < count; ++e) size_sf.insert(size_sf.end(), {1, 1, 1, 1});
    put_r(stem + "size_sf", size_sf);
  }
}

// One element of the family at its reference position.
inline void build_single(int family, int material_type = 1) {
  std::vector<std::array<double, 3>> nodes;
  std::vector<int32_t> list;
  for (const auto& l : reference_nodes::solid(family)) {
    nodes.push_back(reference_position(family, l));
    list.push_back(static_cast<int32_t>(nodes.size()));
  }
  std::vector<std::vector<int32_t>> elements[10];
  elements[family].push_back(list);
  build_model(nodes, elements, material_type);
}

// Model set-up's part: reference gradients, initial volumes.
inline void set_up_reference() {
  setup_element_reference_state();
  for (int f = 1; f <= 9; ++f) {
    const int64_t pts = static_cast<int64_t>(element_count[f]) * points_per_element[f];
    for (int64_t p = 0; p < pts; ++p)
      ra[*family_segments[f].inivol + p] = ra[*family_segments[f].volume + p];
  }
}

// Moves every node: x = map(X) from the initial coordinates.
inline void deform(const std::function<std::array<double, 3>(const double*)>& map) {
  for (int32_t n = 0; n < n_nodes; ++n) {
    const auto x = map(ra + ip_node_ini_coord + 3 * n);
    for (int i = 0; i < 3; ++i) ra[ip_node_coord + 3 * n + i] = x[i];
  }
}

}  // namespace element_test
