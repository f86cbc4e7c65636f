// Structured blocks of points in unit coordinates, from which the cylinder
// and sphere generators build their meshes: one face of a block is pushed
// onto a sphere or a cylinder (or the whole block is bent about an axis)
// and its movement is blended linearly into the block; points that two
// blocks share after that are found and numbered once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Block {
  int32_t ni = 0, nj = 0, nk = 0;  // intervals per direction (points 0..n)
  std::vector<double> x;           // three per point, i fastest, then j, k
  std::vector<int32_t> number;     // point numbers; -p: duplicate of point p

  void resize(int32_t i, int32_t j, int32_t k) {
    ni = i;
    nj = j;
    nk = k;
    x.assign(3 * points(), 0.0);
    number.assign(points(), 0);
  }
  size_t points() const { return static_cast<size_t>(ni + 1) * (nj + 1) * (nk + 1); }
  size_t at(int32_t i, int32_t j, int32_t k) const {
    return (static_cast<size_t>(k) * (nj + 1) + j) * (ni + 1) + i;
  }
  double* point(int32_t i, int32_t j, int32_t k) { return &x[3 * at(i, j, k)]; }
  const double* point(int32_t i, int32_t j, int32_t k) const { return &x[3 * at(i, j, k)]; }
  // A straight lattice from start over extent (an extent 0 makes the block
  // flat in that direction); fractions in single precision.
  void fill(const double start[3], const double extent[3]);
};

// Shapes of block_face_project.
inline constexpr int32_t block_sphere = 1;    // centre p1..p3, radius p4
inline constexpr int32_t block_cylinder = 2;  // axis p1..p3 to p4..p6, radius p7
inline constexpr int32_t block_bend = 3;      // angle amplitude p1 (radians)

// Moves face (1 i = 0, 2 i = ni, 3 j = 0, 4 j = nj, 5 k = 0, 6 k = nk; any
// other number the whole block) onto the shape: 1000 rounds of projection
// with ten smoothing sweeps between them (one round for the bend), then the
// face's displacement is blended into the block with a weight falling
// linearly to 0 at the opposite face. Mode 1 of the cylinder moves each
// point along the ray from origin (taken perpendicular to the axis); mode 0
// to the nearest point of the cylinder.
void block_face_project(Block& block, int32_t face, int32_t mode, const double origin[3],
                        int32_t shape, const double parameters[7]);

// Every boundary point of b within |tolerance| of a boundary point of a
// whose number is positive takes minus that number (the last match wins).
// A negative tolerance means a and b are the same block: a point is not
// matched with itself.
void block_mark_coincident_nodes(const Block& a, Block& b, float tolerance);

// Local node numbers 1, 2, ... of the blocks' points (numbered 1, 2, ... in
// block, k, j, i order before stitching), indexed by the original point
// number: every point with a positive number is a node in that order, and
// a duplicate takes the node of its master (followed to the end of a chain
// of duplicates). nodes returns their count.
std::vector<int32_t> block_node_numbers(const std::vector<Block>& blocks, int32_t& nodes);
