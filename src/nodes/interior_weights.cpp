/*
 * Builds the weights that tie interior nodes of cubic faces and hexahedra to all nodes of their
 * face or element, and collects the nodes of a face in matching order. For each node pair, the
 * positions along each axis are turned into letters, and the sorted letters select a stored
 * weight. The tables are computed on first use and shared afterwards.
 */
#include "nodes/interior_weights.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/work_arrays.h"
#include "maths/solid_shape.h"

namespace {

// Natural coordinates of the face nodes in face node order.
constexpr double t = 1.0 / 3.0;
// Entries 12 to 15 must stay the interior nodes, since build_tables takes them as the columns of
// the face table.
constexpr double face_node_coords[16][2] = {
    {-1, -1}, {1, -1}, {1, 1},  {-1, 1}, {-t, -1}, {t, -1}, {1, -t}, {1, t},
    {t, 1},   {-t, 1}, {-1, t}, {-1, -t}, {-t, -t}, {t, -t}, {t, t},  {-t, t}};

struct Pattern {
  const char* factors;
  float value;
};

// Factors are listed in alphabetical order, because the lookup sorts its letters before comparing.
constexpr Pattern face_patterns[] = {
    {"aa", 0.197528884f}, {"ab", 0.0493829623f}, {"bb", 0.0123459259f}, {"ac", 0.131686583f},
    {"ad", 0.0658437833f}, {"bc", 0.0329221413f}, {"bd", 0.0164611936f}, {"cc", 0.087791495f},
    {"cd", 0.0438960753f}, {"dd", 0.0219482034f}};

constexpr Pattern hexc_patterns[] = {
    {"aaa", 0.0877901763f}, {"aab", 0.0219478738f}, {"aac", 0.0585270785f},
    {"aad", 0.0292637572f}, {"abb", 0.00548705086f}, {"abc", 0.0146319894f},
    {"abd", 0.00731604919f}, {"acc", 0.0390182473f}, {"acd", 0.0195092689f},
    {"add", 0.00975470804f}, {"bbb", 0.0013717832f}, {"bbc", 0.00365805207f},
    {"bbd", 0.00182903965f}, {"bcc", 0.00975470804f}, {"bcd", 0.00487739081f},
    {"bdd", 0.00243871356f}, {"ccc", 0.026012294f}, {"ccd", 0.0130062448f},
    {"cdd", 0.00650317129f}, {"ddd", 0.00325161009f}};

bool near(double x, double y) { return std::fabs(x - y) < 1e-9; }

// Factor letter of a node at p for an interior node at s = +-1/3.
char factor(double p, double s) {
  // For s = 1/3, p = 1 gives a, -1 gives b, 1/3 gives c and -1/3 gives d.
  const double side = s > 0 ? 1.0 : -1.0;
  if (near(p, side)) return 'a';
  if (near(p, -side)) return 'b';
  if (near(p, s)) return 'c';
  return 'd';
}

template <size_t N>
float pattern_value(std::string letters, const Pattern (&patterns)[N]) {
  // The weight does not depend on which axis a factor comes from. Corner (1, -1) against interior
  // node (-1/3, -1/3) gives "ba", sorted to "ab", hence 0.0493829623.
  std::sort(letters.begin(), letters.end());
  for (const Pattern& p : patterns)
    if (letters == p.factors) return p.value;
  return 0.0f;
}

// Natural coordinates of the 64 nodes of the cubic hexahedron, found where
// each node's Lagrange function is 1 on the 4 x 4 x 4 grid of node positions.
void hexc_node_coords(double coords[64][3]) {
  constexpr double grid[4] = {-1.0, -t, t, 1.0};
  double values[64];
  for (double x : grid)
    for (double y : grid)
      for (double z : grid) {
        const double local[4] = {x, y, z, 0.0};
        // Taking positions from the shape functions keeps the table in their node numbering, with
        // no second list to maintain.
        hexc_shape_values(local, values);
        for (int a = 0; a < 64; ++a)
          if (near(values[a], 1.0)) {
            coords[a][0] = x;
            coords[a][1] = y;
            coords[a][2] = z;
          }
      }
}

InteriorWeightTables build_tables() {
  InteriorWeightTables tables{};
  for (int j = 0; j < 16; ++j)
    for (int k = 0; k < 4; ++k) {
      const double* s = face_node_coords[12 + k];
      const double* p = face_node_coords[j];
      tables.face[j][k] = pattern_value(std::string{factor(p[0], s[0]), factor(p[1], s[1])},
                                        face_patterns);
    }
  double coords[64][3] = {};
  hexc_node_coords(coords);
  for (int a = 0; a < 64; ++a)
    for (int k = 0; k < 8; ++k) {
      // The interior nodes are the last eight of the 64, at indices 56 to 63.
      const double* s = coords[56 + k];
      const double* p = coords[a];
      tables.hexc[a][k] = pattern_value(
          std::string{factor(p[0], s[0]), factor(p[1], s[1]), factor(p[2], s[2])}, hexc_patterns);
    }
  return tables;
}

}  // namespace

const InteriorWeightTables& interior_weight_tables() {
  // Initialisation of a local static is thread-safe in C++, so concurrent first calls still build
  // the tables once.
  static const InteriorWeightTables tables = build_tables();
  return tables;
}

void geofree_face_nodes(int32_t face, int32_t nodes[16]) {
  for (int c = 0; c < 4; ++c) nodes[c] = ia[ip_face_1 + 6 * int64_t{face - 1} + c];
  // The ip_face_4 entry is a 1-based position in the extra node list: a value of 13 starts reading
  // at offset 12.
  const int64_t extra = ip_face_5 + ia[ip_face_4 + face - 1] - 1;
  for (int k = 0; k < 12; ++k) nodes[4 + k] = ia[extra + k];
}
