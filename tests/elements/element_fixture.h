// Fixture of the element phase tests: small meshes of the nine solid
// families laid out directly in the model database (the mesh build is not
// needed), the reference state set up as model set-up does, and a stand-in
// elastic law for the stress phase.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/model_fixture.h"
#include "elements/element_erosion.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "elements/force_gather.h"
#include "numerics/reference_nodes.h"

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
    const int64_t points = static_cast<int64_t>(element_count[f]) * points_per_element[f];
    double* s = ra + *family_segments[f].stress;
    const double* d = ra + *element_kernels::phase_segments[f].deps;
    for (int64_t p = 0; p < points; ++p, s += 6, d += 6) {
      const double tr = d[0] + d[1] + d[2];
      for (int i = 0; i < 3; ++i) s[i] += lambda * tr + 2.0 * mu * d[i];
      for (int i = 3; i < 6; ++i) s[i] += mu * d[i];
    }
  }
}

class ElementTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    element_erosion_log.clear();
    eroded_element_reporter = nullptr;
    invalidate_force_gather_lists();
    sim_time = 0.0;
  }
  void TearDown() override {
    eroded_element_reporter = nullptr;
    element_erosion_log.clear();
    invalidate_force_gather_lists();
    sim_time = 0.0;
    ModelTest::TearDown();
  }

  // Lays out the model: node coordinates (initial = current) and, per
  // family code, the element node lists (1-based nodes). One part of
  // material type `material_type`.
  void build(const std::vector<std::array<double, 3>>& nodes,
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
  void build_single(int family, int material_type = 1) {
    std::vector<std::array<double, 3>> nodes;
    std::vector<int32_t> list;
    for (const auto& l : reference_nodes::solid(family)) {
      nodes.push_back(reference_position(family, l));
      list.push_back(static_cast<int32_t>(nodes.size()));
    }
    std::vector<std::vector<int32_t>> elements[10];
    elements[family].push_back(list);
    build(nodes, elements, material_type);
  }

  // Model set-up's part: reference gradients, initial volumes.
  static void set_up_reference() {
    setup_element_reference_state();
    for (int f = 1; f <= 9; ++f) {
      const int64_t pts = static_cast<int64_t>(element_count[f]) * points_per_element[f];
      for (int64_t p = 0; p < pts; ++p)
        ra[*family_segments[f].inivol + p] = ra[*family_segments[f].volume + p];
    }
  }

  // Moves every node: x = map(X) from the initial coordinates.
  static void deform(const std::function<std::array<double, 3>(const double*)>& map) {
    for (int32_t n = 0; n < n_nodes; ++n) {
      const auto x = map(ra + ip_node_ini_coord + 3 * n);
      for (int i = 0; i < 3; ++i) ra[ip_node_coord + 3 * n + i] = x[i];
    }
  }

  static void step_kinematics() {
    element_kinematics_cpu();
    strains_and_rotations();
  }


 public:
  // Values of point `point` of element `element` in a per-point segment of
  // the family, e.g. at(2, &PhaseSegments::fmat, 9, 1, 1).
  static double* at(int family, int64_t* element_kernels::PhaseSegments::*segment, int width,
                    int element, int point) {
    return ra + *(element_kernels::phase_segments[family].*segment) +
           (static_cast<int64_t>(element - 1) * points_per_element[family] + point - 1) * width;
  }
  static double* node_force(int32_t node) { return ra + ip_node_force + 3 * (node - 1); }
};

}  // namespace element_test
