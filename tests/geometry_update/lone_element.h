// Small solid models for the geometry and time step tests: elements laid
// out at their reference node positions scaled to unit size (the unit cube,
// the unit right tetrahedron, the unit right prism), with the face and edge
// tables built as model set-up builds them, the per-element segments the
// refresh and the step control read, one part of one steel-like material,
// and point volumes summing to the element's volume.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "elements/element_kernels.h"
#include "geometry_update/geometry_state.h"
#include "model/parts/part_tables.h"
#include "maths/reference_nodes.h"
#include "numerics/topology/mesh_fixture.h"

namespace lone_element {

// Steel: E 2.1e11, nu 0.3, rho 7850.
inline constexpr double young = 2.1e11, poisson = 0.3, density = 7850.0;
inline constexpr double shear = young / (2.0 * (1.0 + poisson));
inline constexpr double bulk = young / (3.0 * (1.0 - 2.0 * poisson));

inline std::array<double, 3> unit_position(int family, const reference_nodes::Local& l) {
  switch (family) {
    case 1: case 3: case 5: return {l[1], l[2], l[3]};
    case 7: return {l[0], l[1], 0.5 * (l[3] + 1.0)};
    case 8: case 9: return {l[1], l[0], 0.5 * (l[3] + 1.0)};
    default: return {0.5 * (l[0] + 1.0), 0.5 * (l[1] + 1.0), 0.5 * (l[2] + 1.0)};
  }
}

inline double unit_volume(int family) {
  switch (family) {
    case 1: case 3: case 5: return 1.0 / 6.0;
    case 7: case 8: case 9: return 0.5;
    default: return 1.0;
  }
}

inline constexpr int size_data_width[10] = {0, 2, 4, 2, 4, 2, 4, 3, 3, 3};

}  // namespace lone_element

class SolidModelTest : public TopologyTest {
 protected:
  void SetUp() override {
    TopologyTest::SetUp();
    reset_time_step_control();
  }

  // Loads the elements with their node coordinates and builds everything the
  // refresh, the rebuild and the step control read. Point volumes: the
  // element's volume on its first point.
  void build_solids(int32_t node_count, const std::vector<MeshElement>& elements,
                    const std::vector<double>& coords, const std::vector<double>& volumes) {
    load_mesh(node_count, elements, coords);
    build_tables();
    const int64_t n = n_nodes, faces = n_faces;
    for (const char* name : {"ip_node_velo", "ip_node_acc", "ip_node_force", "ip_node_eforce",
                             "ip_node_disp", "ip_node_old_coord", "ip_node_norm"})
      room(name, "r", 3 * n);
    for (const char* name : {"ip_node_mass", "ip_node_addmass", "ip_node_addstat", "ip_node_vabs",
                             "ip_node_area"})
      room(name, "r", n);
    room("ip_node_rad", "r", 3 * n);
    for (const char* name : {"ip_node_ext", "ip_node_free", "ip_node_bc", "ip_node_rigid",
                             "ip_node_geofree", "ip_node_type2"})
      room(name, "i", n);
    room("ip_node_predir", "i", 3 * n);
    room("ip_scratch_2", "r", 6 * n);
    room("ip_face_area", "r", faces);
    room("ip_face_size", "r", faces);
    room("ip_face_center", "r", 3 * faces);
    room("ip_face_norm", "r", 3 * faces);
    room("ip_face_geofree", "i", faces);
    n_parts = n_materials = 1;
    put_i("ip_part_matid", {1});
    put_i("ip_part_i2u", {1});
    put_i("ip_mat_type", {1});
    std::vector<double> parm(mat_parm_width, 0.0);
    parm[0] = lone_element::density;
    put_r("ip_mat_parm", parm);
    room("ip_part_rdata", "r", part_rdata_width);
    size_t v = 0;
    for (int32_t f = 1; f <= 9; ++f) {
      const int64_t count = element_count[f];
      if (count == 0) continue;
      const std::string s = std::string("ip_") + stem(f) + "_";
      put_i(s + "pid", std::vector<int32_t>(count, 1));
      room(s + "fail", "i", count);
      room(s + "ext", "i", count);
      room(s + "esize", "r", count);
      room(s + "tstiff", "r", count);
      room(s + "mscale", "r", 2 * count);
      std::vector<double> mass(count, 1.0), stiffness, size_sf, volume;
      for (int64_t e = 0; e < count; ++e) {
        stiffness.insert(stiffness.end(), {lone_element::shear, lone_element::bulk, 0, 0, 0, 0});
        for (int k = 1; k < lone_element::size_data_width[f]; ++k) size_sf.push_back(0.0);
        size_sf.push_back(1.0);
        volume.push_back(volumes[v++]);
        for (int p = 1; p < points_per_element[f]; ++p) volume.push_back(0.0);
      }
      put_r(s + "mass", mass);
      put_r(s + "stiffness", stiffness);
      put_r(s + "size_sf", size_sf);
      put_r(s + "volume", volume);
      room(s + "stress", "r", 6 * count * points_per_element[f]);
      room(s + "deps", "r", 6 * count * points_per_element[f]);
    }
  }

  // One element of the family at unit size.
  void build_lone(int32_t family) {
    std::vector<double> coords;
    std::vector<int32_t> nodes;
    for (const auto& l : reference_nodes::solid(family)) {
      const auto x = lone_element::unit_position(family, l);
      coords.insert(coords.end(), x.begin(), x.end());
      nodes.push_back(static_cast<int32_t>(nodes.size()) + 1);
    }
    build_solids(static_cast<int32_t>(nodes.size()), {{family, nodes}}, coords,
                 {lone_element::unit_volume(family)});
  }

  // The last size datum of element e (1-based) of the family.
  static double& size_factor(int32_t family, int32_t e) {
    const int w = lone_element::size_data_width[family];
    return ra[*element_kernels::phase_segments[family].size_sf + int64_t{w} * (e - 1) + w - 1];
  }
  static double& esize(int32_t family, int32_t e) {
    return ra[*family_segments[family].esize + e - 1];
  }
};
