// A contact model for the tests of the contact component: nodes, exterior
// faces of any contact face type cut into contact triangles (polygons), a
// few contact points per polygon, and every host array that the creation,
// preparation and search records point to.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "gpu/contact_component.h"
#include "gpu/job_records.h"

namespace contact_test {

// Parameter positions of the nodes of each face type, in node order.
inline std::vector<std::pair<float, float>> node_positions(int32_t type) {
  const float t = 1.0f / 3.0f;
  switch (type) {
    case 0: return {{1, 0}, {0, 1}, {0, 0}};
    case 1: return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    case 2: return {{1, 0}, {0, 1}, {0, 0}, {0.5f, 0.5f}, {0, 0.5f}, {0.5f, 0}};
    case 3: return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};
    case 4:
      return {{1, 0}, {0, 1}, {0, 0}, {2 * t, t}, {t, 2 * t}, {0, 2 * t}, {0, t}, {t, 0}, {2 * t, 0}, {t, t}};
    default:
      return {{-1, -1}, {1, -1}, {1, 1},  {-1, 1},  {-t, -1}, {t, -1}, {1, -t}, {1, t},
              {t, 1},   {-t, 1}, {-1, t}, {-1, -t}, {-t, -t}, {t, -t}, {t, t},  {-t, t}};
  }
}

// The face node lists of the model in use (1-based nodes, 0 padded).
inline std::vector<std::array<int32_t, 16>> face_lists;
inline void model_face_nodes(int32_t face, int32_t nodes[16]) {
  for (int32_t k = 0; k < 16; ++k) nodes[k] = face_lists[static_cast<size_t>(face - 1)][static_cast<size_t>(k)];
}

struct Model {
  int32_t analysis = 904;
  std::vector<double> coords;  // three per node
  std::vector<int32_t> conn, edges, surface, faces, face_records, ranges{1};
  std::vector<float> parloc;
  std::vector<double> xi;
  std::vector<std::array<int32_t, 16>> lists;
  std::vector<int32_t> element;  // two per polygon
  std::vector<float> thickness, curvature;

  int32_t node_count() const { return static_cast<int32_t>(coords.size() / 3); }
  int32_t polygon_count() const { return static_cast<int32_t>(conn.size() / 3); }
  int32_t point_count() const { return ranges.back() - 1; }

  int32_t add_node(double x, double y, double z) {
    coords.insert(coords.end(), {x, y, z});
    return node_count();  // 1-based
  }

  // A face of type code 1 to 6 over the 1-based nodes in the face's node
  // order, cut into one (triangle) or two (quadrilateral) polygons, with the
  // points at the given barycentric positions of each polygon.
  void add_face(int32_t type_code, const std::vector<int32_t>& nodes, int32_t surface_id, int32_t element_id,
                const std::vector<std::array<double, 3>>& points = {{2.0 / 3, 1.0 / 6, 1.0 / 6},
                                                                    {1.0 / 6, 2.0 / 3, 1.0 / 6},
                                                                    {1.0 / 6, 1.0 / 6, 2.0 / 3}}) {
    std::array<int32_t, 16> list{};
    const bool quad = type_code % 2 == 0;
    // Corners first, then (triangles) the extra nodes from slot 3.
    for (size_t k = 0; k < nodes.size(); ++k) list[k] = nodes[k];
    if (!quad) {
      // Triangles keep slot 3 free of a fourth corner: the list is already in
      // the face's node order (corners 0..2, then extra nodes).
    }
    lists.push_back(list);
    const int32_t face = static_cast<int32_t>(lists.size());
    face_records.insert(face_records.end(), {nodes[0], nodes[1], nodes[2], quad ? nodes[3] : 0, type_code, 0});
    using Corner = std::array<float, 2>;
    std::vector<std::array<int32_t, 3>> cuts;
    std::vector<std::array<Corner, 3>> cut_coords;
    if (quad) {
      cuts = {{0, 1, 2}, {0, 2, 3}};
      cut_coords = {{Corner{-1, -1}, Corner{1, -1}, Corner{1, 1}}, {Corner{-1, -1}, Corner{1, 1}, Corner{-1, 1}}};
    } else {
      cuts = {{0, 1, 2}};
      cut_coords = {{Corner{1, 0}, Corner{0, 1}, Corner{0, 0}}};
    }
    for (size_t c = 0; c < cuts.size(); ++c) {
      for (int32_t k = 0; k < 3; ++k) {
        conn.push_back(nodes[static_cast<size_t>(cuts[c][static_cast<size_t>(k)])]);
        edges.push_back(0);
        parloc.push_back(cut_coords[c][static_cast<size_t>(k)][0]);
        parloc.push_back(cut_coords[c][static_cast<size_t>(k)][1]);
      }
      surface.push_back(surface_id);
      faces.push_back(face);
      element.insert(element.end(), {element_id, 1});
      thickness.push_back(0.0f);
      curvature.insert(curvature.end(), {0.0f, 0.0f});
      for (const auto& l : points) {
        double a = 0, b = 0;
        for (int32_t k = 0; k < 3; ++k) {
          a += l[static_cast<size_t>(k)] * cut_coords[c][static_cast<size_t>(k)][0];
          b += l[static_cast<size_t>(k)] * cut_coords[c][static_cast<size_t>(k)][1];
        }
        xi.insert(xi.end(), {a, b, 0.0});
      }
      ranges.push_back(ranges.back() + static_cast<int32_t>(points.size()));
    }
  }

  // A flat n x n grid of linear quadrilateral faces (type 2) in the plane
  // z = height over [x0, x0 + size]², normal +z (up) or -z.
  void add_square(int32_t n, double x0, double size, double height, bool up, int32_t surface_id, int32_t element_base) {
    std::vector<int32_t> id((n + 1) * (n + 1));
    for (int32_t j = 0; j <= n; ++j)
      for (int32_t i = 0; i <= n; ++i)
        id[static_cast<size_t>(j * (n + 1) + i)] = add_node(x0 + size * i / n, x0 + size * j / n, height);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        const int32_t a = id[static_cast<size_t>(j * (n + 1) + i)], b = id[static_cast<size_t>(j * (n + 1) + i + 1)];
        const int32_t c = id[static_cast<size_t>((j + 1) * (n + 1) + i + 1)], d = id[static_cast<size_t>((j + 1) * (n + 1) + i)];
        if (up)
          add_face(2, {a, b, c, d}, surface_id, element_base + j * n + i);
        else
          add_face(2, {a, d, c, b}, surface_id, element_base + j * n + i);
      }
  }

  // A face of type code 1 to 6 over the square [x0, x0 + h] x [y0, y0 + h]
  // (triangles: the two halves), its nodes at their parameter positions
  // lifted to z(x, y), facing +z (up) or -z.
  void add_patch(int32_t type_code, double x0, double y0, double h, const std::function<double(double, double)>& z,
                 bool up, int32_t surface_id, int32_t element_id) {
    const auto params = node_positions(type_code - 1);
    auto place = [&](const std::vector<std::array<double, 2>>& xy) {
      std::vector<int32_t> nodes;
      for (const auto& p : xy) nodes.push_back(add_node(p[0], p[1], z(p[0], p[1])));
      add_face(type_code, nodes, surface_id, element_id);
    };
    if (type_code % 2 == 0) {
      std::vector<std::array<double, 2>> xy;
      for (const auto& [a, b] : params) {
        const double u = (a + 1) / 2 * h, v = (b + 1) / 2 * h;
        xy.push_back(up ? std::array<double, 2>{x0 + u, y0 + v} : std::array<double, 2>{x0 + v, y0 + u});
      }
      place(xy);
      return;
    }
    using P = std::array<double, 2>;
    const P halves[2][3] = {{P{x0 + h, y0}, P{x0, y0 + h}, P{x0, y0}}, {P{x0, y0 + h}, P{x0 + h, y0}, P{x0 + h, y0 + h}}};
    for (const auto& corners : halves) {
      const P p0 = up ? corners[0] : corners[1], p1 = up ? corners[1] : corners[0], p2 = corners[2];
      std::vector<std::array<double, 2>> xy;
      for (const auto& [a, b] : params) {
        const double c = 1.0 - a - b;
        xy.push_back({a * p0[0] + b * p1[0] + c * p2[0], a * p0[1] + b * p1[1] + c * p2[1]});
      }
      place(xy);
    }
  }

  void install() const { face_lists = lists; }

  ContactInitParam record() {
    install();
    ContactInitParam r{};
    const int32_t values[7] = {analysis, node_count(), static_cast<int32_t>(lists.size()), polygon_count(), 0,
                               point_count(), 0};
    for (int32_t k = 0; k < 7; ++k) r.values[k] = values[k];
    void* const arrays[8] = {conn.data(), edges.data(), surface.data(), faces.data(), face_records.data(),
                             ranges.data(), parloc.data(), xi.data()};
    for (int32_t k = 0; k < 8; ++k) r.arrays[k] = arrays[k];
    return r;
  }
};

// The host arrays of one contact step, sized for a model.
struct StepArrays {
  std::vector<int32_t> collisions, active, node_active, slot_polygon, slot_count{0}, request{0}, element;
  std::vector<float> force, slot_distance, normals, heights, h1, h2, h3, curvature, thickness, slot_data;
  std::vector<double> velocity, point_a, point_b, rdat, travel{0.0}, coords;

  explicit StepArrays(const Model& m) {
    const size_t P = static_cast<size_t>(m.polygon_count()), N = static_cast<size_t>(m.node_count()),
                 Pt = static_cast<size_t>(m.point_count());
    collisions.assign(Pt, 0);
    active.assign(P, 1);
    node_active.assign(N, 1);
    slot_polygon.assign(4 * Pt, -1);
    element = m.element;
    force.assign(3 * N, 1.0f);
    slot_distance.assign(4 * Pt, 1.0f);
    normals.assign(4 * P, 0.0f);
    heights.assign(P, 0.0f);
    h1.assign(P, 0.0f);
    h2 = h3 = h1;
    curvature = m.curvature;
    thickness = m.thickness;
    slot_data.assign(16 * Pt, -1.0f);
    velocity.assign(3 * N, 0.0);
    point_a.assign(3 * Pt, 0.0);
    point_b.assign(3 * Pt, 0.0);
    rdat.assign(100, 0.0);
    coords = m.coords;
  }

  ContactPreParam prepare(double max_speed, double time_step, int32_t force_search, bool flip) {
    ContactPreParam r{};
    void* const arrays[13] = {collisions.data(), force.data(),   slot_distance.data(), normals.data(),
                              heights.data(),    h1.data(),      h2.data(),            h3.data(),
                              velocity.data(),   flip ? point_b.data() : point_a.data(),
                              flip ? point_a.data() : point_b.data(), rdat.data(), travel.data()};
    for (int32_t k = 0; k < 13; ++k) r.arrays[k] = arrays[k];
    r.flag = force_search;
    r.array = request.data();
    r.value = max_speed;
    r.time_step = time_step;
    return r;
  }

  ContactSearchParam search(int32_t force_flag, double time_step, double sim_time) {
    ContactSearchParam r{};
    void* const arrays[14] = {slot_polygon.data(), slot_data.data(), active.data(),  nullptr,
                              node_active.data(),  velocity.data(),  coords.data(),  curvature.data(),
                              thickness.data(),    normals.data(),   h1.data(),      h2.data(),
                              h3.data(),           element.data()};
    for (int32_t k = 0; k < 14; ++k) r.arrays[k] = arrays[k];
    r.value = 0.0f;
    r.arrays_b[0] = slot_count.data();
    r.arrays_b[1] = nullptr;
    r.flag = force_flag;
    r.time_step = time_step;
    r.sim_time = sim_time;
    return r;
  }
};

}  // namespace contact_test
