// Fixture of the per-step *CONTACT tests: flat square shell faces (one
// shell element, part and material each), cut into two contact faces with
// nine contact points per square as the contact set-up cuts them, with every
// segment of the per-step contact code sized as the set-up sizes it, and one
// or more contact definitions between the parts.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "contact/contact_face_activation.h"
#include "state/contact_state.h"
#include "contact/contact_update.h"
#include "database/element_families.h"
#include "database/model_fixture.h"
#include "geometry_update/geometry_state.h"
#include "model/geometry/geometry_objects.h"
#include "model/run_controls.h"
#include "numerics/curves/surface_builtins.h"
#include "state/mesh_counts.h"
#include "report/command_codes.h"
#include "state/run_control.h"

struct Square {
  std::array<std::array<double, 3>, 4> corners;  // counter-clockwise seen from the outside
};

// A unit square in the plane z = height facing +z (up) or -z (down),
// shifted by (dx, dy).
inline Square square_at(double height, bool up, double dx = 0.0, double dy = 0.0, double size = 1.0) {
  Square s;
  const double xs[4] = {0.0, size, size, 0.0}, ys[4] = {0.0, 0.0, size, size};
  for (int k = 0; k < 4; ++k) {
    const int m = up ? k : (4 - k) % 4;  // reversed circuit faces down
    s.corners[k] = {xs[m] + dx, ys[m] + dy, height};
  }
  return s;
}

class ContactStepTest : public ModelTest {
 protected:
  static constexpr int32_t slots = 30;
  static constexpr double density = 1000.0;
  static constexpr double shell_mass = 2.0;

  void SetUp() override {
    ModelTest::SetUp();
    // Steps start at time 0 whatever an earlier test left on the clock.
    step_clock = StepClock{};
    time_step_calls = 0;
  }
  void TearDown() override {
    contact_count = n_contact_points = n_contact_faces = n_contact_nodes = 0;
    contact_search_margin = 0.0;
    contact_motion_bound = 0.0;
    contact_start_step_bound = 0.0;
    contact_topology_changed = 0;
    contact_geometry_check_counter = 100;
    max_contact_candidates = 0;
    n_faces = n_shells = 0;
    step_clock.time = 0.0;
    step_clock.step = 1e-20;
    time_step_calls = 0;
    min_time_step = 0.0;
    analysis_type = 900;
    contact_face_reversed.clear();
    geometry_count = 0;
    ModelTest::TearDown();
  }

  // Builds the model: square q is exterior face q, shell q, part q and
  // material q, or part (and material) part_of_square[q] when given.
  // definitions: pairs (part a, part b) with penalty stiffness k, one
  // definition each, two-way.
  void build(const std::vector<Square>& squares, double k = 1e6, int32_t definitions = 1,
             const std::vector<int32_t>& part_of_square = {}) {
    const int32_t quads = static_cast<int32_t>(squares.size());
    const auto part_of = [&](int32_t q) { return part_of_square.empty() ? q + 1 : part_of_square[q]; };
    int32_t parts_used = 0;
    for (int32_t q = 0; q < quads; ++q) parts_used = std::max(parts_used, part_of(q));
    n_nodes = 4 * quads;
    n_shells = n_faces = quads;
    n_parts = n_materials = parts_used;
    contact_count = definitions;
    max_contact_candidates = slots;
    n_contact_faces = 2 * quads;
    n_contact_points = 9 * quads;
    n_contact_nodes = n_nodes;
    const int64_t n = n_nodes, F = n_faces, Nf = n_contact_faces, P = n_contact_points;

    std::vector<double> xyz;
    std::vector<int32_t> i2u, face1, face2, face3, face4;
    for (int32_t q = 0; q < quads; ++q) {
      for (int k = 0; k < 4; ++k) {
        for (int d = 0; d < 3; ++d) xyz.push_back(squares[q].corners[k][d]);
        i2u.push_back(101 + 4 * q + k);
        face1.push_back(4 * q + k + 1);
      }
      face1.insert(face1.end(), {2, 2});
      face2.push_back(q + 1);
      face3.insert(face3.end(), {q + 1, family_shell});
      face4.push_back(1);
    }
    face2.push_back(quads + 1);
    face4.push_back(1);
    put_r("ip_node_coord", xyz);
    put_r("ip_node_ini_coord", xyz);
    put_r("ip_node_old_coord", xyz);
    room("ip_node_velo", "r", 3 * n);
    room("ip_node_norm", "r", 3 * n);
    room("ip_node_vabs", "r", n);
    put_r("ip_node_mass", std::vector<double>(n, 0.5));
    room("ip_node_free", "i", n);
    put_i("ip_node_ext", std::vector<int32_t>(n, 1));
    room("ip_node_merge", "i", n);
    room("ip_merge_n2f", "i", n);
    put_i("ip_node_i2u", i2u);

    put_i("ip_face_1", face1);
    put_i("ip_face_2", face2);
    put_i("ip_face_3", face3);
    put_i("ip_face_4", face4);
    room("ip_face_5", "i", 1);
    put_i("ip_face_ext", std::vector<int32_t>(F, 1));
    room("ip_face_norm", "r", 3 * F);
    room("ip_face_center", "r", 3 * F);
    put_r("ip_face_area", std::vector<double>(F, 1.0));
    room("ip_face_pressure", "s", F);
    room("ip_edge_1", "i", 6);
    room("ip_edge_sharp", "r", 1);

    std::vector<int32_t> parts, matids, types;
    std::vector<double> params(100 * int64_t{parts_used}, 0.0);
    for (int32_t q = 0; q < quads; ++q) parts.push_back(part_of(q));
    for (int32_t part = 0; part < parts_used; ++part) {
      matids.push_back(part + 1);
      types.push_back(1);
      params[100 * part] = density;
    }
    put_i("ip_shell_pid", parts);
    put_r("ip_shell_mass", std::vector<double>(quads, shell_mass));
    put_i("ip_part_matid", matids);
    put_i("ip_mat_type", types);
    put_r("ip_mat_parm", params);
    room("ip_part_rdata", "r", 100 * int64_t{parts_used});

    // Definition records: stiffness k, damping 0.1 (the default), edge
    // angle 40, activation window [0, 1e20], cell ratio 20.
    for (int32_t i = 1; i <= definitions; ++i) {
      std::vector<int32_t> idat(100, 0);
      idat[0] = i;
      idat[12] = 20;
      put_i("ip_csup_idat", idat);
      std::vector<double> rdat(100, 0.0);
      rdat[0] = k;
      rdat[4] = 40.0;
      rdat[5] = std::cos((90.0 - 40.0) * 0.017453);
      rdat[25] = 0.1;
      rdat[28] = 1e20;
      put_r("ip_csup_rdat", rdat);
    }
    room("ip_csup_p2p_cid", "i", int64_t{n_parts} * n_parts);
    room("ip_csup_pstiff", "s", n_parts);
    std::vector<int32_t> contact_nodes;
    for (int32_t k2 = 1; k2 <= n_nodes; ++k2) contact_nodes.push_back(k2);
    put_i("ip_csup_node", contact_nodes);
    room("ip_csup_xf", "r", 48 * F);
    room("ip_csup_xf0", "r", 48 * F);

    // Contact faces: triangles (2, 3, 1) and (4, 1, 3) of each square, in
    // the square's local coordinates; the 3 x 3 Gauss points, those with
    // s >= t on the first triangle.
    const double gauss[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
    const double weights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    std::vector<int32_t> conn, face, part, ptr = {1};
    std::vector<float> parloc, wtri;
    std::vector<double> xi, qw;
    for (int32_t q = 0; q < quads; ++q) {
      const int32_t c[4] = {4 * q + 1, 4 * q + 2, 4 * q + 3, 4 * q + 4};
      conn.insert(conn.end(), {c[1], c[2], c[0], c[3], c[0], c[2]});
      face.insert(face.end(), {q + 1, q + 1});
      part.insert(part.end(), {part_of(q), part_of(q)});
      parloc.insert(parloc.end(), {1, -1, 1, 1, -1, -1, -1, 1, -1, -1, 1, 1});
      wtri.insert(wtri.end(), {1, 0, 1, 0});
      for (int triangle = 0; triangle < 2; ++triangle) {
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            const bool first = gauss[i] >= gauss[j];
            if (first != (triangle == 0)) continue;
            xi.insert(xi.end(), {gauss[i], gauss[j], 0.0});
            qw.push_back(0.25 * weights[i] * weights[j]);
          }
        ptr.push_back(static_cast<int32_t>(qw.size()) + 1);
      }
    }
    put_i("ip_csup_conn", conn);
    put_i("ip_csup_face", face);
    put_i("ip_csup_part", part);
    put_s("ip_csup_parloc", parloc);
    put_s("ip_csup_wtri", wtri);
    put_i("ip_csup_ptr_pene", ptr);
    put_r("ip_csup_xi", xi);
    put_r("ip_csup_qw", qw);
    for (const char* name : {"ip_csup_mark", "ip_csup_active", "ip_csup_idgeo"}) room(name, "i", Nf);
    room("ip_csup_element", "i", 2 * Nf);
    room("ip_csup_edge", "i", 3 * Nf);
    room("ip_csup_exclude", "i", F);
    room("ip_csup_ptr", "i", definitions + 20 * Nf);
    room("ip_csup_list", "i", 40 * Nf);
    for (const char* name : {"ip_csup_norm", "ip_csup_h1", "ip_csup_h2", "ip_csup_h3"}) room(name, "s", 4 * Nf);
    for (const char* name : {"ip_csup_area", "ip_csup_dens", "ip_csup_crv", "ip_csup_gpu_pene", "ip_csup_tdisp"})
      room(name, "s", Nf);
    room("ip_csup_bound", "s", 6 * Nf);
    room("ip_csup_gpu_crv", "s", 2 * Nf);
    room("ip_csup_dt", "s", 2 * Nf);
    room("ip_csup_npene", "s", 5 * n);
    room("ip_csup_force", "s", 3 * n);
    room("ip_csup_ndisp", "s", 4 * n);
    room("ip_csup_mscale", "s", 2 * F);
    room("ip_csup_fcrv", "s", 2 * F);
    room("ip_csup_addmass", "s", int64_t{definitions} * n);
    room("ip_csup_pressure", "s", int64_t{definitions} * n);
    room("ip_csup_friction", "s", int64_t{definitions} * n);
    room("ip_cont_wear", "s", n);
    room("ip_csup_master", "i", P);
    room("ip_csup_gpu_coll", "i", P * slots);
    room("ip_csup_p2e", "i", 2 * P);
    for (const char* name : {"ip_csup_xc", "ip_csup_xc0"}) room(name, "r", 3 * P);
    for (const char* name : {"ip_csup_pene", "ip_csup_offset"}) room(name, "s", P);
    room("ip_csup_dmin", "s", 2 * P);
    room("ip_csup_fvec", "s", 3 * P);
    room("ip_csup_gpu_dist", "s", P * slots);
    update_face_tables();
  }

  // Part a meets part b in definition i (two-way).
  static void pair(int32_t a, int32_t b, int32_t i) {
    ia[ip_csup_p2p_cid + int64_t{b - 1} * n_parts + a - 1] = i;
    ia[ip_csup_p2p_cid + int64_t{a - 1} * n_parts + b - 1] = -i;
  }

  // Face normals and centres from the current corners (what the face
  // geometry update of the time loop keeps).
  static void update_face_tables() {
    for (int32_t f = 1; f <= n_faces; ++f) {
      const double* x[4];
      for (int k = 0; k < 4; ++k) x[k] = &ra[ip_node_coord + 3 * int64_t{ia[ip_face_1 + 6 * (f - 1) + k] - 1}];
      const double d1[3] = {x[2][0] - x[0][0], x[2][1] - x[0][1], x[2][2] - x[0][2]};
      const double d2[3] = {x[3][0] - x[1][0], x[3][1] - x[1][1], x[3][2] - x[1][2]};
      double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (int d = 0; d < 3; ++d) {
        ra[ip_face_norm + 3 * (f - 1) + d] = n[d] / length;
        ra[ip_face_center + 3 * (f - 1) + d] = 0.25 * (x[0][d] + x[1][d] + x[2][d] + x[3][d]);
      }
    }
  }

  // Moves node n (1-based) by d in this step: the old position is the
  // position before.
  static void move_node(int32_t node, const std::array<double, 3>& d) {
    for (int c = 0; c < 3; ++c) ra[ip_node_coord + 3 * int64_t{node - 1} + c] += d[c];
  }
  // Starts a new step: old coordinates := current; the time advances.
  static void next_step(double dt) {
    for (int64_t k = 0; k < 3 * int64_t{n_nodes}; ++k) ra[ip_node_old_coord + k] = ra[ip_node_coord + k];
    step_clock.time += time_step;
    step_clock.step = dt;
    ++time_step_calls;
  }

  static float node_force(int32_t node, int c) { return sa[ip_csup_force + 3 * int64_t{node - 1} + c]; }
  // Sum of component c of the contact force over the nodes of square q
  // (1-based).
  static double square_force(int32_t q, int c) {
    double sum = 0.0;
    for (int k = 1; k <= 4; ++k) sum += node_force(4 * (q - 1) + k, c);
    return sum;
  }

  // Stores one box geometry as the deck reader stores *GEOMETRY_ entries.
  static void add_box_geometry(int32_t id, const std::vector<double>& min_max) {
    put_i("ip_ikey", {id, 0, 1, 0}, command_geometry);
    std::vector<double> reals(5, 0.0);
    reals.insert(reals.end(), min_max.begin(), min_max.end());
    reals.resize(5 + 16, 0.0);
    put_r("ip_rkey", reals, command_geometry);
    std::string text(geometry_title_width, ' ');
    db_reserve_ca("ip_ckey", command_geometry, text.data(), geometry_title_width);
    ++command_count[command_geometry];
    ++geometry_count;
    put_i("ip_ipos", std::vector<int32_t>{1, 10 * geometry_count}, command_geometry);
  }
};
