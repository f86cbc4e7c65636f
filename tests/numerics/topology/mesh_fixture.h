// Fixture of the topology tests: small hand-built meshes loaded into a fresh
// model database, with the node-to-element lists and user IDs that model
// set-up would give them, and the set-up's sizing sequence around the face
// and edge builders.
#pragma once

#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/model_fixture.h"
#include "state/mesh_counts.h"
#include "database/element_topology.h"
#include "numerics/topology/face_completion.h"
#include "numerics/topology/face_table.h"

struct MeshElement {
  int32_t family;
  std::vector<int32_t> nodes;  // internal node indices, 0 for a missing higher-order node
};

// Unit hexahedron A (nodes 1-8) and hexahedron B (nodes 2, 9, 10, 3, 6, 11,
// 12, 7) beside it along +x: B's local face 1 is A's local face 2 (corners
// 2 3 7 6).
inline const std::vector<int32_t> hex_a = {1, 2, 3, 4, 5, 6, 7, 8};
inline const std::vector<int32_t> hex_b = {2, 9, 10, 3, 6, 11, 12, 7};

// User IDs: node k is 1000 + k; elements are numbered 1, 2, ... in input order.
inline int32_t node_uid(int32_t node) { return 1000 + node; }

class TopologyTest : public ModelTest {
 protected:
  // Loads the elements (grouped by family in input order) and node_count
  // nodes at the given coordinates (three per node; zeros when empty).
  void load_mesh(int32_t node_count, const std::vector<MeshElement>& elements,
                 const std::vector<double>& coords = {}) {
    n_nodes = node_count;
    std::vector<int32_t> families = {1, 2, 3, 4, 5, 6, 7, 8, 9, family_shell};
    std::vector<std::vector<int32_t>> around(node_count + 1);
    std::vector<int32_t> i2u, u2i, u2k;
    int32_t uid = 0;
    for (int32_t family : families) {
      int32_t index = 0;
      std::vector<int32_t> nodes, ids;
      for (const MeshElement& element : elements) {
        if (element.family != family) continue;
        ++index;
        ++uid;
        nodes.insert(nodes.end(), element.nodes.begin(), element.nodes.end());
        ids.push_back(uid);
        u2i.insert(u2i.end(), {index, family, family});
        u2k.push_back(index);
        u2k.push_back(family == family_shell ? 0 : family);
        const int32_t listed = family == family_shell ? 4 : element_corner_count(family);
        for (int32_t k = 0; k < listed; ++k) {
          const int32_t node = element.nodes[k];
          auto& list = around[node];
          bool seen = false;
          for (size_t p = 0; p < list.size(); p += 2)
            seen = seen || (list[p] == index && list[p + 1] == family);
          if (node != 0 && !seen) list.insert(list.end(), {index, family});
        }
      }
      if (family == family_shell) {
        n_shells = index;
        if (index) {
          put_i("ip_shell_node", nodes);
          put_i("ip_shell_i2u", ids);
        }
      } else {
        element_count[family] = index;
        if (index) {
          put_i(std::string("ip_") + stem(family) + "_node", nodes);
          put_i(std::string("ip_") + stem(family) + "_i2u", ids);
        }
      }
    }
    max_element_uid = uid;
    if (uid) put_i("ip_element_u2i", u2i);
    if (uid) put_i("ip_element_u2k", u2k);
    std::vector<int32_t> ccon1 = {1}, ccon2;
    for (int32_t k = 1; k <= node_count; ++k) {
      ccon2.insert(ccon2.end(), around[k].begin(), around[k].end());
      ccon1.push_back(static_cast<int32_t>(ccon2.size() / 2 + 1));
      i2u.push_back(node_uid(k));
    }
    put_i("ip_node_ccon1", ccon1);
    if (!ccon2.empty()) put_i("ip_node_ccon2", ccon2);
    put_i("ip_node_i2u", i2u);
    max_node_uid = node_uid(node_count);
    std::vector<double> xyz = coords;
    xyz.resize(3 * static_cast<size_t>(node_count), 0.0);
    put_r("ip_node_coord", xyz);
    put_r("ip_node_ini_coord", xyz);
  }

  // The model set-up's sequence around the builders: segments grown to
  // their upper bounds, the tables built and cut to size, the completion
  // segments and maps sized, then (when complete) the completion.
  void build_tables(bool complete = true) {
    int64_t faces = n_shells, edges = 4 * int64_t{n_shells};
    for (int32_t f = 1; f <= 9; ++f) {
      faces += int64_t{family_face_count(f)} * element_count[f];
      edges += int64_t{family_edge_count(f)} * element_count[f];
    }
    room("ip_face_1", "i", 6 * faces);
    room("ip_face_2", "i", faces + 1);
    room("ip_face_3", "i", 4 * faces);
    room("ip_edge_1", "i", 6 * edges);
    room("ip_edge_2", "i", edges + 1);
    room("ip_edge_3", "i", 4 * edges);
    extra_face_nodes = build_face_and_edge_tables();
    room("ip_face_1", "i", -6 * (faces - n_faces));
    room("ip_face_2", "i", -(faces - n_faces));
    room("ip_edge_1", "i", -6 * (edges - n_edges));
    room("ip_edge_2", "i", -(edges - n_edges));
    room("ip_face_4", "i", n_faces + 1);
    room("ip_face_5", "i", extra_face_nodes);
    room("ip_face_6", "i", 4 * int64_t{n_faces});
    room("ip_face_neigh", "i", 4 * int64_t{n_faces});
    room("ip_face_ext", "i", n_faces);
    for (int32_t f = 1; f <= 9; ++f) {
      if (element_count[f] == 0) continue;
      room(std::string("ip_") + stem(f) + "_face", "i", int64_t{family_face_count(f)} * element_count[f]);
      room(std::string("ip_") + stem(f) + "_edge", "i", int64_t{family_edge_count(f)} * element_count[f]);
    }
    room("ip_shell_face", "i", n_shells);
    room("ip_shell_edge", "i", 4 * int64_t{n_shells});
    if (complete) init_face_2();
  }

  // Field k (1-based) of a face or edge record.
  static int32_t face(int32_t f, int32_t k) { return ia[ip_face_1 + 6 * int64_t{f - 1} + k - 1]; }
  static int32_t edge(int32_t e, int32_t k) { return ia[ip_edge_1 + 6 * int64_t{e - 1} + k - 1]; }
  static std::vector<int32_t> face_owners(int32_t f) {
    std::vector<int32_t> owners;
    for (int32_t p = ia[ip_face_2 + f - 1]; p < ia[ip_face_2 + f]; ++p)
      owners.insert(owners.end(), {ia[ip_face_3 + 2 * (p - 1)], ia[ip_face_3 + 2 * (p - 1) + 1]});
    return owners;
  }
  static std::vector<int32_t> edge_owners(int32_t e) {
    std::vector<int32_t> owners;
    for (int32_t p = ia[ip_edge_2 + e - 1]; p < ia[ip_edge_2 + e]; ++p)
      owners.insert(owners.end(), {ia[ip_edge_3 + 2 * (p - 1)], ia[ip_edge_3 + 2 * (p - 1) + 1]});
    return owners;
  }
  static std::vector<int32_t> face_extra_nodes(int32_t f) {
    return std::vector<int32_t>(&ia[ip_face_5 + ia[ip_face_4 + f - 1] - 1],
                                &ia[ip_face_5 + ia[ip_face_4 + f] - 1]);
  }
  static int32_t element_face_index(int32_t e, int32_t family, int32_t j) {
    return ia[family_face_start(family) + int64_t{family_face_count(family)} * (e - 1) + j - 1];
  }
  static int32_t element_edge_index(int32_t e, int32_t family, int32_t k) {
    return ia[family_edge_start(family) + int64_t{family_edge_count(family)} * (e - 1) + k - 1];
  }

  int32_t extra_face_nodes = 0;

 protected:
  static std::string stem(int32_t family) {
    static const char* stems[10] = {"",     "tetl", "hexl", "tetq", "hexq",
                                    "tetc", "hexc", "pril", "priq", "pric"};
    return stems[family];
  }
};
