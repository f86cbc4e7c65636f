// Face data shared by the SPH contact tests: the unit square z = 0 facing
// +z (nodes 1-4) and a nine-node quadrilateral over [-1, 1]^2 bulging to
// z = bulge (1 - x^2) with the parabola's normals at its nodes (nodes 5-13,
// corners, mid-sides 1-2, 2-3, 3-4, 4-1, centre).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "database/model_fixture.h"

namespace sph_contact_faces {

inline constexpr double bulge = 0.2;

// Appends the coordinates and nodal normals of the thirteen nodes.
inline void add_square_and_bulge(std::vector<double>& x, std::vector<double>& n) {
  x.insert(x.end(), {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
  n.insert(n.end(), {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
  const double q[9][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};
  for (const auto& p : q) {
    const double dz = -2.0 * bulge * p[0];
    const double len = std::sqrt(1.0 + dz * dz);
    x.insert(x.end(), {p[0], p[1], bulge * (1.0 - p[0] * p[0])});
    n.insert(n.end(), {-dz / len, 0.0, 1.0 / len});
  }
}

// A model of structure faces for the SPH contact: nodes at rest with their
// coordinates and nodal normals (3 values a node), quadrilateral faces of
// four corner nodes each (1-based) with their face normals, every face
// exterior and of size 1, every node and face in the SPH contact's lists,
// the contact's buckets sized and empty. The particles and what the force
// stage needs besides are each fixture's own.
class FaceModelTest : public ModelTest {
 protected:
  static void make_contact_faces(const std::vector<double>& coord, const std::vector<double>& norm,
                                 const std::vector<int32_t>& corners, const std::vector<double>& face_norm) {
    const int32_t nodes = static_cast<int32_t>(coord.size() / 3), faces = static_cast<int32_t>(corners.size() / 4);
    n_nodes = nodes;
    n_faces = faces;
    put_r("ip_node_coord", coord);
    put_r("ip_node_norm", norm);
    put_r("ip_node_velo", std::vector<double>(3 * nodes, 0.0));
    put_i("ip_node_ext", std::vector<int32_t>(nodes, 1));
    put_i("ip_node_free", std::vector<int32_t>(nodes, 0));
    std::vector<int32_t> icon1(nodes + 1), icon2(nodes), list(nodes), face_1;
    for (int32_t k = 0; k < nodes; ++k) icon2[k] = list[k] = k + 1;
    for (int32_t k = 0; k <= nodes; ++k) icon1[k] = k + 1;
    put_i("ip_icon1", icon1);
    put_i("ip_icon2", icon2);
    put_r("ip_rcon2", std::vector<double>(nodes, 1.0));
    std::vector<int32_t> face_list(faces);
    for (int32_t f = 0; f < faces; ++f) {
      face_1.insert(face_1.end(), corners.begin() + 4 * f, corners.begin() + 4 * f + 4);
      face_1.insert(face_1.end(), {2, 2});
      face_list[f] = f + 1;
    }
    put_i("ip_face_1", face_1);
    put_i("ip_face_4", std::vector<int32_t>(faces + 1, 1));
    put_i("ip_face_5", {0});
    put_i("ip_face_ext", std::vector<int32_t>(faces, 1));
    put_r("ip_face_norm", face_norm);
    put_r("ip_face_size", std::vector<double>(faces, 1.0));
    put_r("ip_face_vmax", std::vector<double>(faces, 0.0));
    std::vector<int32_t> idata(50, 0);
    idata[1] = nodes;
    idata[2] = faces;
    put_i("ip_sph_idata", idata);
    put_i("ip_sph_cont_node", list);
    put_i("ip_sph_cont_face", face_list);
    put_i("ip_sph_cont_cflg", std::vector<int32_t>(faces, 0));
    put_i("ip_sph_cont_ptr_buk", std::vector<int32_t>(faces + 1, 0));
    put_i("ip_sph_cont_buk", std::vector<int32_t>(80 * faces, 0));
    put_i("ip_sph_cont_buk_indx", std::vector<int32_t>(6 * faces, 0));
  }

  // Appends a particle of mass 1 at rest at (x, y, z) with smoothing
  // length h, in no contact and with no contact history.
  static void add_resting_particle(float x, float y, float z, float h) {
    put_s("ip_sph_coord", {x, y, z, h});
    put_s("ip_sph_velo", {0.0f, 0.0f, 0.0f, 1.0f});
    put_i("ip_sph_fail", {0});
    put_i("ip_sph_cont_cflg2", {0});
    put_s("ip_sph_cont_eta", {0.0f});
    put_s("ip_sph_cont_tsearch", {0.0f});
    put_s("ip_sph_cont_xi", {0.0f, 0.0f});
    put_r("ip_sph_cont_force", {0.0, 0.0, 0.0});
  }
};

}  // namespace sph_contact_faces
