// Characteristic element sizes h = c V / a: V the element volume, a the
// largest face area over its face factor, c a factor per family. The cubic
// hexahedra are sized by their kinematics kernel instead.
#pragma once

#include <cstdint>
#include <vector>

struct ElementSizeFamily {
  int32_t code, points, faces;
  double factor;
  int32_t size_data;
};

// The families sized here, in this order.
inline constexpr ElementSizeFamily element_size_families[8] = {
    {1, 1, 4, 2.7, 2},  {2, 8, 6, 1.0, 4},  {3, 4, 4, 1.5, 2},
    {4, 27, 6, 0.8, 4}, {5, 10, 4, 1.2000000000000002, 2},
    {7, 6, 5, 0.8, 3},  {8, 9, 5, 0.5, 3},  {9, 28, 5, 0.5, 3}};

// Starts timer 8 (the time step control stops it) and refreshes the sizes:
// every step, or every third step after time zero in a forming analysis.
void update_element_sizes();

// The face-area size V / A of a fully integrated hexahedron overestimates
// its stable step when the element is far from a parallelepiped (a corner
// whose three faces are nearly coplanar, as where three blocks of a
// cube-sphere meet): the largest eigenvalue of its lumped-mass stiffness
// follows the largest volume gradient |dV/dx_a| of a corner rather than the
// largest face. The factor compares the two lengths, A_max / |dV/dx_a|_max,
// with their ratio in a cube and lowers the size where the volume gradient
// is the shorter by more than the allowance; a cube, a brick, a sheared
// parallelepiped keep their size.
inline constexpr double hexahedron_distortion_allowance = 1.2;
double hexahedron_distortion_factor(const double (&x)[8][3], double largest_face_area);
// dV/dx_a of the trilinear hexahedron with corners x (node order), exact.
void hexahedron_volume_gradients(const double (&x)[8][3], double (&b)[8][3]);
// The sizes of the linear and quadratic hexahedra (families 2 and 4) take
// the factor, formed from the corner nodes and face areas when the step
// refreshes the face geometry or the family's element count changed, and
// kept in between; a restart forms them at its first step.
// The kept factors, per family code (used for 2 and 4).
inline std::vector<double> hexahedron_distortion_factors[10];

// The size of one element (1-based) by the rule from its current face areas
// and point volumes, for a caller that needs it before the sizes of the
// step are refreshed; the cubic hexahedra give their kernel's size.
double element_size_of(int32_t element, int32_t family);

// The size rule over one family's elements, from its segments; with
// distortion given, each element whose fail flag is not 1 takes its factor.
void element_family_sizes(const double* face_area, const double* volume, const int32_t* faces,
                          double* esize, const double* size_sf, int32_t family, int32_t points,
                          int32_t faces_per_element, int32_t count, double factor,
                          int32_t size_data, const double* distortion = nullptr,
                          const int32_t* fail = nullptr);
