// Points inside a closed triangulated surface, seen along one coordinate
// axis: a point is inside when the nearest triangle straight above or below
// it faces away from it (or the point lies on it). Callers combine three
// viewing axes: a fill keeps a point that all three see inside, the removal
// of particles inside the structure drops one that any of them does.
//
// A grid over the triangles' bounding rectangle (about as many cells as the
// model has nodes) lists per cell the triangles whose projection's bounding
// block covers it, so each point looks only at the triangles of its cell.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Triangles as node numbers (1-based rows of the node coordinates) with the
// outward normal of the face each comes from.
struct SphSurface {
  std::vector<std::array<int32_t, 3>> nodes;
  std::vector<std::array<double, 3>> normals;
};

// Axis orders (A, B, C), C the viewing axis: along z, along x, along y.
inline constexpr std::array<int, 3> sph_view_along_z = {0, 1, 2};
inline constexpr std::array<int, 3> sph_view_along_x = {2, 1, 0};
inline constexpr std::array<int, 3> sph_view_along_y = {0, 2, 1};

// Swaps nodes 1 and 2 of every triangle that runs clockwise in the A-B
// plane, so all triangles with a projected area run counter-clockwise.
void orient_triangles(SphSurface& surface, std::span<const double> node_coord, const std::array<int, 3>& axes);

// The directional test: flags[p] = -1 when point p (three doubles each) is
// inside as seen along axes[2], else 0. node_coord holds three doubles per
// node; n_nodes sizes the grid. Reorders triangle nodes in place.
void inside_surface_along_axis(SphSurface& surface, std::span<const double> node_coord, int32_t n_nodes,
                               std::span<const double> points, const std::array<int, 3>& axes,
                               std::vector<int32_t>& flags);

// The three directional tests combined: a point's flag is -1 when all three
// (require_all) or any of them see it inside, else 0.
std::vector<int32_t> inside_surface(SphSurface& surface, std::span<const double> node_coord, int32_t n_nodes,
                                    std::span<const double> points, bool require_all);

// Uniform lattice in the surface's bounding box, flags of the points inside.
// The top is fill_level, or zmax when fill_level equals dx. A single point
// along an axis lies at the centre of its extent; a single z layer sets
// dimension to 2 (it is left alone otherwise).
struct SphPartLattice {
  std::vector<double> points;  // three per point
  std::vector<int32_t> flags;  // -1 inside
  std::vector<double> spacing; // three local spacings per point (graded fill only)
};
SphPartLattice fill_part_lattice(SphSurface& surface, std::span<const double> node_coord, int32_t n_nodes,
                                 double dx, double fill_level, int32_t& dimension);

// Exact number of points of fill_part_lattice for the surface.
int64_t part_lattice_point_count(const SphSurface& surface, std::span<const double> node_coord, double dx,
                                 double fill_level);

// Graded counterpart: counts ceil(extent / dx) made odd, ratio 5^(2/n) on
// the graded axes (single precision), 1.001 on the others; writes the
// "graded_start=" lines of x and y to the console.
SphPartLattice fill_part_lattice_graded(SphSurface& surface, std::span<const double> node_coord,
                                        int32_t n_nodes, double dx, int32_t grading);
