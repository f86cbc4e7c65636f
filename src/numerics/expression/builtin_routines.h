// The larger built-ins of the expression language: small matrix algebra on a
// work area, linear water waves, the pressure of a mine buried in dry soil,
// the look-up of a parameter by name and the time of day.
#pragma once

#include <cstdint>
#include <string_view>

// The matrix work area: block R (1..20) receives results, block A (21..40)
// holds the first operand, block B (41..60) the second. Operands are element
// lists row by row: 2 or 3 values a vector, 4 a 2x2 and 9 a 3x3 matrix.
struct MatrixWorkArea {
  double value[101] = {};
  int32_t type[101] = {};  // result layout: 4000 value, 109 row separator
  double* R() { return value + 0; }   // R()[1..20]
  double* A() { return value + 20; }  // A()[1..20]
  double* B() { return value + 40; }  // B()[1..20]
};

// Inverse of A (count 4 or 9) into R; a singular matrix gives non-finite values.
void matrix_inverse(MatrixWorkArea& area, int32_t count);
// Transpose of the matrix in R (count 4 or 9) into B; other counts do nothing.
void matrix_transpose(MatrixWorkArea& area, int32_t count);
// Product of A and B into R with its count and layout; a pair without a
// product leaves R and result_count as they are and marks them as values.
void matrix_product(MatrixWorkArea& area, int32_t count_a, int32_t count_b,
                    int32_t& result_count);
// Rotation matrix about the axis A(1..3) (not normalised) by A(4) degrees,
// in R as 11 slots (rows separated).
void rotation_matrix(MatrixWorkArea& area);

// Linear deep-water waves of length L, height H and gravity g at time t.
double airy_elevation(const double* a, double t);                       // L, H, X, g
double airy_horizontal_velocity(const double* a, double t);             // L, H, X, Z, g
// Normal velocity of the point (velocity v, unit normal n) relative to the water.
double airy_normal_velocity(const double* a, double t, const double v[3], const double n[3]);

// Pressure of a mine of W kg at (mx, my, mz) under a soil surface at height
// zs, optional stretch s (arguments a[0..count-1]), on the face at point p
// with unit normal n at time t; dist shifts the arrival. Without a unit
// system the run stops (message 81).
double mine_dry_pressure(const double* a, int32_t count, const double p[3], const double n[3],
                         double t, double dist);

// Value of the parameter named after position (the "%") in text; position
// is left on the name's last character. Marks it read; an unknown name stops
// the run ("Error: Undefined parameter").
double parameter_value_by_name(std::string_view text, int32_t& position);

// Wall-clock seconds since midnight.
double time_of_day_seconds();
