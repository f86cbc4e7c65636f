// Local coordinates of the nodes of every face type and solid family, written
// out from the node-order description independently of the solver's tables.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace reference_nodes {

using Local = std::array<double, 4>;

constexpr double t1 = 1.0 / 3.0, t2 = 2.0 / 3.0;

// Triangle points by name: area coordinates (A, B, C).
inline std::array<double, 3> triangle_point(const std::string& name) {
  // The digit counts thirds from the first corner named: AB1 is (2/3, 1/3, 0), nearer A, and AB2
  // is (1/3, 2/3, 0).
  static const std::map<std::string, std::array<double, 3>> points = {
      {"A", {1, 0, 0}},       {"B", {0, 1, 0}},       {"C", {0, 0, 1}},
      {"AB", {0.5, 0.5, 0}},  {"BC", {0, 0.5, 0.5}},  {"AC", {0.5, 0, 0.5}},
      {"AB1", {t2, t1, 0}},   {"AB2", {t1, t2, 0}},   {"BC1", {0, t2, t1}},
      {"BC2", {0, t1, t2}},   {"AC1", {t2, 0, t1}},   {"AC2", {t1, 0, t2}},
      {"G", {t1, t1, t1}}};
  // A misspelt name throws std::out_of_range here and does not pass as a zero point.
  return points.at(name);
}

// Odd types are triangles and carry three area coordinates; even types are quadrilaterals and
// carry two coordinates padded with zeros. An unknown type gives an empty list.
inline std::vector<Local> face(int type) {
  std::vector<Local> out;
  auto tri = [&](std::vector<std::string> names) {
    for (const auto& n : names) {
      auto p = triangle_point(n);
      out.push_back({p[0], p[1], p[2], 0});
    }
  };
  auto quad = [&](std::vector<std::array<double, 2>> pts) {
    for (auto p : pts) out.push_back({p[0], p[1], 0, 0});
  };
  switch (type) {
    case 1: tri({"A", "B", "C"}); break;
    case 3: tri({"A", "B", "C", "AB", "BC", "AC"}); break;
    // The edge nodes follow the outline A to B to C and back to A, so the last edge is met from
    // the C end and AC2 comes before AC1.
    case 5: tri({"A", "B", "C", "AB1", "AB2", "BC1", "BC2", "AC2", "AC1", "G"}); break;
    case 2: quad({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}); break;
    case 4:
      quad({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}});
      break;
    case 6:
      // Corners first, then two nodes per edge in the direction of travel round the outline, which
      // is why the signs of t1 swap on the third and fourth edges; the four inner nodes follow in
      // corner order.
      quad({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-t1, -1}, {t1, -1}, {1, -t1}, {1, t1},
            {t1, 1}, {-t1, 1}, {-1, t1}, {-1, -t1}, {-t1, -t1}, {t1, -t1}, {t1, t1}, {-t1, t1}});
      break;
  }
  return out;
}

// Tetrahedron point between corners i and j (1-based) at fraction f from i.
inline Local tet_edge(int i, int j, double f) {
  // i and j must differ, or the second assignment would overwrite the first. At f = 0 the point is
  // corner i itself.
  Local l{0, 0, 0, 0};
  l[i - 1] = 1.0 - f;
  l[j - 1] = f;
  return l;
}

inline Local tet_face(int i, int j, int k) {
  Local l{0, 0, 0, 0};
  l[i - 1] = l[j - 1] = l[k - 1] = t1;
  return l;
}

inline std::vector<Local> hex_from_codes(const std::string& codes, const std::vector<double>& at) {
  std::vector<Local> out;
  // Each code is three digits and a space, hence the step of 4; the bound still admits the last
  // code, which has no space after it. A digit is a 1-based index into at: with {-1, 1}, "211" is
  // (1, -1, -1). No digit may exceed the size of at.
  for (size_t p = 0; p + 2 < codes.size(); p += 4)
    out.push_back({at[codes[p] - '1'], at[codes[p + 1] - '1'], at[codes[p + 2] - '1'], 0});
  return out;
}

// The area coordinates fill the first three places and the height zeta the fourth.
inline std::vector<Local> prism(const std::vector<std::pair<std::string, double>>& nodes) {
  std::vector<Local> out;
  for (const auto& [name, zeta] : nodes) {
    auto p = triangle_point(name);
    out.push_back({p[0], p[1], p[2], zeta});
  }
  return out;
}

inline std::vector<Local> solid(int family) {
  std::vector<Local> out;
  switch (family) {
    case 1:
    case 3:
    case 5: {
      // The fraction 0 makes this corner i; i % 4 + 1 only supplies a second corner that differs
      // from i.
      for (int i = 1; i <= 4; ++i) out.push_back(tet_edge(i, i % 4 + 1, 0.0));
      if (family == 3)
        for (auto [i, j] : std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {1, 3}, {2, 4}, {3, 4}, {1, 4}})
          out.push_back(tet_edge(i, j, 0.5));
      if (family == 5) {
        // Here the direction of an edge matters, unlike for midpoints: {3, 1} puts the node nearer
        // corner 3 first, where {1, 3} would swap the two.
        for (auto [i, j] : std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 1}, {2, 4}, {3, 4}, {1, 4}}) {
          out.push_back(tet_edge(i, j, t1));
          out.push_back(tet_edge(i, j, t2));
        }
        out.push_back(tet_face(1, 2, 3));
        out.push_back(tet_face(1, 2, 4));
        out.push_back(tet_face(2, 3, 4));
        out.push_back(tet_face(1, 3, 4));
      }
      return out;
    }
    case 2:
      return hex_from_codes("111 211 221 121 112 212 222 122", {-1, 1});
    case 4:
      // Eight corners, then twelve edge middles (lower ring, upper ring, uprights), six face
      // centres and the body centre.
      return hex_from_codes(
          "111 311 331 131 113 313 333 133 211 321 231 121 213 323 233 123 "
          "112 312 332 132 122 322 212 232 221 223 222",
          {-1, 0, 1});
    case 6:
      // Eight corners, 24 edge nodes, 24 face nodes and, as the last eight codes, the inner nodes,
      // which use only the digits 2 and 3.
      return hex_from_codes(
          "111 411 441 141 114 414 444 144 211 311 421 431 341 241 131 121 "
          "214 314 424 434 344 244 134 124 112 113 412 413 442 443 142 143 "
          "122 123 133 132 422 432 433 423 212 312 313 213 242 243 343 342 "
          "221 231 331 321 224 324 334 234 222 322 332 232 223 323 333 233",
          {-1, -t1, t1, 1});
    case 7:
      // The linear prism: node 1 at Lc = 1, node 2 at Lb = 1, node 5 at La = 1.
      return prism({{"C", -1}, {"B", -1}, {"B", 1}, {"C", 1}, {"A", -1}, {"A", 1}});
    case 8:
      // The corners go round the side face over A and B first and then take C at both ends, so
      // they are not listed triangle by triangle.
      return prism({{"A", -1}, {"B", -1}, {"B", 1}, {"A", 1}, {"C", -1}, {"C", 1},
                    {"AB", -1}, {"B", 0}, {"AB", 1}, {"A", 0}, {"C", 0}, {"AC", -1},
                    {"BC", -1}, {"BC", 1}, {"AC", 1}, {"AB", 0}, {"BC", 0}, {"AC", 0}});
    case 9:
      return prism({{"A", -1},    {"B", -1},    {"B", 1},     {"A", 1},     {"C", -1},
                    {"C", 1},     {"AB1", -1},  {"AB2", -1},  {"B", -t1},   {"B", t1},
                    {"AB2", 1},   {"AB1", 1},   {"A", t1},    {"A", -t1},   {"C", -t1},
                    {"C", t1},    {"AC1", -1},  {"AC2", -1},  {"BC1", -1},  {"BC2", -1},
                    {"BC1", 1},   {"BC2", 1},   {"AC1", 1},   {"AC2", 1},   {"AB1", -t1},
                    {"AB1", t1},  {"AB2", t1},  {"AB2", -t1}, {"BC1", -t1}, {"BC1", t1},
                    {"BC2", t1},  {"BC2", -t1}, {"AC2", -t1}, {"AC2", t1},  {"AC1", t1},
                    {"AC1", -t1}, {"G", -1},    {"G", 1},     {"G", -t1},   {"G", t1}});
  }
  return out;
}

}  // namespace reference_nodes
