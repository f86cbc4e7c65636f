// Fixture of the geometry tests: geometry entries stored as deck pass 2
// stores them, nodes with their ID maps, and two small surfaces: a unit
// cube of twelve outward triangles owned by twelve elements of one part,
// and a single hexahedron with its face table built by the topology code.
#pragma once

#include <string>
#include <vector>

#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "model/geometry/geometry_objects.h"
#include "numerics/curves/surface_builtins.h"
#include "state/mesh_counts.h"
#include "numerics/topology/face_neighbours.h"
#include "numerics/topology/mesh_fixture.h"

class GeometryTest : public TopologyTest {
 protected:
  void SetUp() override {
    TopologyTest::SetUp();
    clear_counts();
  }
  void TearDown() override {
    clear_counts();
    TopologyTest::TearDown();
  }
  static void clear_counts() {
    geometry_count = 0;
    n_faces = n_edges = n_split_groups = 0;
  }

  // Stores one *GEOMETRY_ entry: stored parameters 1..16 (missing ones 0).
  static void add_geometry(int32_t id, int32_t type, std::vector<double> params,
                           int32_t csys_id = 0, int32_t transform = 0,
                           const std::string& title = "") {
    params.resize(16, 0.0);
    put_i("ip_ikey", {id, csys_id, type, transform}, command_geometry);
    std::vector<double> reals(5, 0.0);
    reals.insert(reals.end(), params.begin(), params.end());
    put_r("ip_rkey", reals, command_geometry);
    std::string text = title;
    text.resize(geometry_title_width, ' ');
    db_reserve_ca("ip_ckey", command_geometry, text.data(), geometry_title_width);
    ++command_count[command_geometry];
    ++geometry_count;
    // Entry e stands at line 10 e of input file 1.
    put_i("ip_ipos", {1, 10 * geometry_count}, command_geometry);
  }

  // Nodes 1..n at the coordinates, user ID = uid_offset + index.
  static void set_nodes(const std::vector<double>& xyz, int32_t uid_offset = 0) {
    n_nodes = static_cast<int32_t>(xyz.size() / 3);
    put_r("ip_node_coord", xyz);
    std::vector<int32_t> i2u, u2i(static_cast<size_t>(uid_offset + n_nodes), 0);
    for (int32_t k = 1; k <= n_nodes; ++k) {
      i2u.push_back(uid_offset + k);
      u2i[static_cast<size_t>(uid_offset + k - 1)] = k;
    }
    put_i("ip_node_i2u", i2u);
    put_i("ip_node_u2i", u2i);
    max_node_uid = uid_offset + n_nodes;
  }

  // One coordinate system: user ID, origin, x and y axes (z = x cross y).
  static void add_csys(int32_t id, std::vector<double> origin, std::vector<double> x,
                       std::vector<double> y) {
    std::vector<int32_t> ints(20, 0);
    ints[0] = id;
    put_i("ip_csys_idat", ints);
    const std::vector<double> z = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2],
                                   x[0] * y[1] - x[1] * y[0]};
    std::vector<double> reals(20, 0.0);
    for (int d = 0; d < 3; ++d) {
      reals[d] = origin[d];
      reals[3 + d] = x[d];
      reals[6 + d] = y[d];
      reals[9 + d] = z[d];
    }
    put_r("ip_csys_rdat", reals);
    ++command_count[38];
  }

  static std::vector<double> unit_cube_corners(double scale = 1.0) {
    std::vector<double> xyz;
    for (int k = 0; k < 8; ++k) {
      xyz.insert(xyz.end(), {scale * (k & 1), scale * ((k >> 1) & 1), scale * ((k >> 2) & 1)});
    }
    return xyz;
  }

  // The unit cube's surface (nodes 1..8 at unit_cube_corners: node 1 + b
  // with b = x + 2y + 4z) as twelve outward triangles, each owned by its
  // own linear tetrahedron of part `part` (user ID part_uid).
  // Further nodes (outside every face) follow the corners.
  void cube_of_triangles(int32_t part_uid = 7, double face_size = 0.3,
                         const std::vector<double>& extra_nodes = {}) {
    std::vector<double> xyz = unit_cube_corners();
    xyz.insert(xyz.end(), extra_nodes.begin(), extra_nodes.end());
    set_nodes(xyz);
    const int32_t quads[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5},
                                 {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    std::vector<int32_t> table, owners_ptr = {1}, owners;
    for (const auto& q : quads) {
      table.insert(table.end(), {q[0], q[1], q[2], 0, 1, 0});
      table.insert(table.end(), {q[0], q[2], q[3], 0, 1, 0});
    }
    n_faces = 12;
    for (int32_t f = 1; f <= n_faces; ++f) {
      owners.insert(owners.end(), {f, 1});
      owners_ptr.push_back(f + 1);
    }
    put_i("ip_face_1", table);
    put_i("ip_face_2", owners_ptr);
    put_i("ip_face_3", owners);
    put_i("ip_face_ext", std::vector<int32_t>(12, 1));
    put_r("ip_face_size", std::vector<double>(12, face_size));
    std::vector<double> centres;
    for (int32_t f = 0; f < n_faces; ++f) {
      for (int d = 0; d < 3; ++d) {
        double c = 0.0;
        for (int k = 0; k < 3; ++k) c += ra[ip_node_coord + 3 * (table[6 * f + k] - 1) + d] / 3.0;
        centres.push_back(c);
      }
    }
    put_r("ip_face_center", centres);
    // Outward unit normals and areas (half a unit square each).
    const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (const auto& n : normals) {
      put_r("ip_face_norm", {n[0], n[1], n[2], n[0], n[1], n[2]});
      put_r("ip_face_area", {0.5, 0.5});
    }
    element_count[family_tetl] = 12;
    put_i("ip_tetl_pid", std::vector<int32_t>(12, 1));
    n_parts = 1;
    put_i("ip_part_i2u", {part_uid});
  }

  // A single unit hexahedron (nodes 1..8, user IDs 1..8) with its face
  // table, every face exterior, face neighbours and face centres.
  void single_hexahedron() {
    const std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                     0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    load_mesh(8, {{2, hex_a}}, xyz);
    std::vector<int32_t> u2i = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int32_t k = 1; k <= 8; ++k) ia[ip_node_i2u + k - 1] = k;
    put_i("ip_node_u2i", u2i);
    max_node_uid = 8;
    build_tables();
    for (int32_t f = 1; f <= n_faces; ++f) ia[ip_face_ext + f - 1] = 1;
    room("ip_scratch_1", "i", n_faces);
    build_face_edge_neighbours();
    put_i("ip_node_ext", std::vector<int32_t>(8, 1));
  }

  static std::vector<int32_t> flagged(const std::vector<int32_t>& flags, size_t count) {
    std::vector<int32_t> list;
    for (size_t k = 0; k < count && k < flags.size(); ++k)
      if (flags[k] != 0) list.push_back(static_cast<int32_t>(k + 1));
    return list;
  }
};
