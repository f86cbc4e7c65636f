// Particle lattices of the SPH set-up: uniform boxes, spheres and pipes,
// graded spacing tables and graded boxes, and the ghost rule at a symmetry
// plane. The routines compute points only; sph_generate_set turns them into
// particles of the store.
//
// Every lattice is computed per point on all cores; its points come out in
// lattice order (i outermost, then j, then k), whatever the thread count.
#pragma once

#include <cstdint>
#include <vector>

// One lattice point: position, smoothing length and the volume of its cell
// (the particle mass is the set's density times it).
struct SphLatticePoint {
  double x = 0.0, y = 0.0, z = 0.0;
  double h = 0.0;
  double volume = 0.0;
};

struct SphLattice {
  std::vector<SphLatticePoint> points;
  double h = 0.0;         // the lattice's smoothing length (0 when none)
  int32_t dimension = 3;  // 1, 2 or 3
};

// Single-precision constants of the lattices, widened where they are used.
inline constexpr double sph_count_offset = static_cast<double>(0.01f);
inline constexpr double sph_factor_2d = static_cast<double>(1.6f);
inline constexpr double sph_factor_3d = static_cast<double>(1.3f);

// Points along an axis of extent L with spacing d: trunc(L / d + 0.01), at
// least 1.
int32_t sph_lattice_count(double extent, double spacing);

// Uniform box: box = xmin, ymin, zmin, xmax, ymax, zmax; symmetry flags of
// x, y, z (0 or 1). A single layer along an axis that has more layers after
// it lies at the centre of the extent with the extent as its spacing.
SphLattice sph_box_lattice(const double box[6], double dx, double dy, double dz,
                           const int32_t symmetry[3]);

// Sphere: centre c, outer radius R, inner radius r (a shell when r > 0).
// counts_ok is false when a count along an axis is below 2 (the caller
// reports the spacing); the lattice is then one layer at the centre along
// that axis.
SphLattice sph_sphere_lattice(const double centre[3], double outer, double inner, double dx,
                              double dy, double dz, bool& counts_ok);

// Pipe from end a to end b with outer and inner radii R1, r1 at a and R2,
// r2 at b (R2 = 0 takes R1, r2 = 0 takes r1).
SphLattice sph_pipe_lattice(const double a[3], const double b[3], double outer_a, double inner_a,
                            double outer_b, double inner_b, double dx, double dy);

// The unit vectors e2, e3 across the unit axis e1: e2 from (d2 + d3,
// -(d3 + d1), d2 - d1), or, for an axis along (1, 1, -1) where that vector
// vanishes, from e1 x (the coordinate axis least aligned with e1).
void sph_pipe_frame(const double e1[3], double e2[3], double e3[3]);

// The ghost axis of a point: 1, 2 or 3 when the point lies closer than 4h
// (strictly) to the symmetry plane of that axis (x first, then y, then z),
// 0 for none.
int32_t sph_ghost_axis(const SphLatticePoint& p, const int32_t symmetry[3]);

// Spacing law of a graded axis: extent L, count n (made odd), ratio r.
// positions from the start of the extent and local spacings. A single
// point (n at most 2) has position 0 and the extent as its spacing.
struct SphSpacingTable {
  std::vector<double> interval;  // n - 1 interval lengths
  std::vector<double> position;  // n positions, from 0
  std::vector<double> spacing;   // n local spacings
  double first_interval = 0.0;   // s0, next to the middle
};
SphSpacingTable sph_graded_spacing(double extent, int32_t count, double ratio);

// The graded axes of a grading code: 1 x, 2 y, 3 z, 4 xy, 5 xz, 6 yz, 7 xyz.
void sph_graded_axes(int32_t grading, bool graded[3]);

// Ratios of an ungraded axis and of a graded axis of a box.
inline constexpr double sph_ratio_ungraded = static_cast<double>(1.001f);
inline constexpr double sph_ratio_graded_box = static_cast<double>(1.05f);

// Graded box: the uniform box's counts, start point and first smoothing
// length, then per axis the spacing table; every point carries its own h
// and cell volume. h0 receives the first smoothing length.
SphLattice sph_graded_box_lattice(const double box[6], double dx, double dy, double dz,
                                  const int32_t symmetry[3], int32_t grading, double& h0);
