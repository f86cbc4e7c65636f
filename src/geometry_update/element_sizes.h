// Characteristic element sizes h = c V / a: V the element volume, a the
// largest face area over its face factor, c a factor per family. The cubic
// hexahedra are sized by their kinematics kernel instead.
#pragma once

#include <cstdint>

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

// The size rule over one family's elements, from its segments.
void element_family_sizes(const double* face_area, const double* volume, const int32_t* faces,
                          double* esize, const double* size_sf, int32_t family, int32_t points,
                          int32_t faces_per_element, int32_t count, double factor,
                          int32_t size_data);
