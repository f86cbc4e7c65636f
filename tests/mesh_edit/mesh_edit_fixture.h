// Fixture of the mesh-editing tests: small hand-built meshes with their face
// and edge tables (the connectivity check numbering the higher-order nodes
// that the element lists leave 0), and the node segments grown for the
// created nodes the way model set-up grows them.
#pragma once

#include <cmath>
#include <vector>

#include "database/face_queries.h"
#include "numerics/topology/mesh_fixture.h"

class MeshEditTest : public TopologyTest {
 protected:
  // Loads the mesh, builds and completes the face and edge tables, and
  // sizes the node maps, codes and coordinates for every node. codes holds
  // the boundary code of each input node (all 0 when empty).
  void build_mesh(int32_t node_count, const std::vector<MeshElement>& elements,
                  const std::vector<double>& coords, const std::vector<int32_t>& codes = {}) {
    load_mesh(node_count, elements, coords);
    input_nodes = node_count;
    build_tables();
    const int32_t added = n_nodes - input_nodes;
    std::vector<int32_t> bc = codes;
    bc.resize(static_cast<size_t>(n_nodes), 0);
    put_i("ip_node_bc", bc);
    std::vector<int32_t> u2i(static_cast<size_t>(max_node_uid + added), 0), u2k = u2i;
    for (int32_t k = 1; k <= input_nodes; ++k) {
      u2i[static_cast<size_t>(node_uid(k) - 1)] = k;
      u2k[static_cast<size_t>(node_uid(k) - 1)] = k;
    }
    put_i("ip_node_u2i", u2i);
    put_i("ip_node_u2k", u2k);
    room("ip_node_i2u", "i", added);
    room("ip_node_coord", "r", 3 * int64_t{added});
    room("ip_node_ini_coord", "r", 3 * int64_t{added});
  }

  // A fresh database for the next case of a table.
  void start_afresh() {
    TearDown();
    SetUp();
  }

  static const double* x(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }
  static const double* x0(int32_t node) { return &ra[ip_node_ini_coord + 3 * int64_t{node - 1}]; }
  static int32_t node_of(int32_t element, int32_t family, int32_t k) {
    return element_node(element, family, k);
  }
  static double distance(const double* a, const std::vector<double>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
  }

  int32_t input_nodes = 0;
};

// Corners of a hexahedron of side s at the origin, in local corner order.
inline std::vector<double> box_corners(double sx, double sy, double sz) {
  return {0, 0, 0, sx, 0, 0, sx, sy, 0, 0, sy, 0, 0, 0, sz, sx, 0, sz, sx, sy, sz, 0, sy, sz};
}

// A node list of the family with the corners 1..corners and every other
// position 0 (left to the connectivity check).
inline std::vector<int32_t> open_element(int32_t family) {
  std::vector<int32_t> nodes(static_cast<size_t>(nodes_per_element[family]), 0);
  for (int32_t k = 0; k < corner_node_count[family]; ++k) nodes[static_cast<size_t>(k)] = k + 1;
  return nodes;
}

// The exterior flags of a mesh whose elements are all live, as the surface
// rebuild sets them: faces with one owner, and every node of those faces.
inline void mark_exterior_by_owners() {
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_2 + f] - ia[ip_face_2 + f - 1] != 1) continue;
    ia[ip_face_ext + f - 1] = 1;
    int32_t nodes[max_face_nodes];
    face_nodes(f, nodes);
    for (int32_t node : nodes)
      if (node != 0) ia[ip_node_ext + node - 1] = 1;
  }
}
