/*
 * Computes the larger built-ins of the expression language. The matrix routines pass operands and
 * results through the blocks of one MatrixWorkArea, counted from 1, and two of them also record
 * the result's layout in its type array. The wave and mine routines take their arguments as a
 * plain list counted from 0, whose order differs between functions. The parameter look-up reads a
 * name straight out of the expression text and moves the caller's position along it.
 */
#include "numerics/expression/builtin_routines.h"

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "database/identifier_maps.h"
#include "state/expression_state.h"
#include "numerics/expression/model_accessors.h"
#include "numerics/expression/parameters.h"
#include "maths/tensor_algebra.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

constexpr double two_pi = 6.283185307179586;

// Writes the layout of a result of count slots: values, with row
// separators at slot 3 (count 5) or slots 4 and 8 (count 11).
void mark_layout(MatrixWorkArea& area, int32_t count) {
  // Types above count keep their old values, which is why both callers zero the whole array first.
  for (int32_t i = 1; i <= count; ++i) area.type[i] = 4000;
  if (count == 5) area.type[3] = 109;
  if (count == 11) area.type[4] = area.type[8] = 109;
}

}  // namespace

void matrix_inverse(MatrixWorkArea& area, int32_t count) {
  double* a = area.A();
  double* r = area.R();
  if (count == 9) {
    double det = 0.0;
    INV_3X3(a + 1, r + 1, &det);
  } else if (count == 4) {
    // For A = 4 7 / 2 6, d is 10 and R becomes 0.6 -0.7 / -0.2 0.4. The result is packed without
    // row separators, the form matrix_transpose reads.
    const double d = a[1] * a[4] - a[2] * a[3];
    r[1] = a[4] / d;
    r[2] = -a[2] / d;
    r[3] = -a[3] / d;
    r[4] = a[1] / d;
  }
}

void matrix_transpose(MatrixWorkArea& area, int32_t count) {
  // Reads R, not A, so it can follow matrix_inverse directly. A matrix left by matrix_product or
  // rotation_matrix has separator slots and does not fit the index lists below.
  const double* r = area.R();
  double* b = area.B();
  if (count == 9) {
    const int order[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (int i = 0; i < 9; ++i) b[i + 1] = r[order[i]];
  } else if (count == 4) {
    const int order[4] = {1, 3, 2, 4};
    for (int i = 0; i < 4; ++i) b[i + 1] = r[order[i]];
  }
}

void matrix_product(MatrixWorkArea& area, int32_t count_a, int32_t count_b,
                    int32_t& result_count) {
  for (int32_t& t : area.type) t = 0;
  const double* a = area.A();
  const double* b = area.B();
  double* r = area.R();
  // Element (i, j) of an n x n row-major matrix.
  auto at = [](const double* m, int n, int i, int j) { return m[(i - 1) * n + j]; };
  // Slot of element (i, j) of an n x n result with row separators.
  auto slot = [](int n, int i, int j) { return (i - 1) * (n + 1) + j; };
  if ((count_a == 9 || count_a == 4) && count_b == count_a) {
    const int n = count_a == 9 ? 3 : 2;
    double c[10] = {};
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        for (int k = 1; k <= n; ++k) c[(i - 1) * n + j] += at(a, n, i, k) * at(b, n, k, j);
    result_count = n == 3 ? 11 : 5;
    // Clearing first leaves 0 in the separator slots, which the copy below skips: for n = 3,
    // element (2, 1) goes to slot 5, not 4.
    for (int i = 1; i <= result_count; ++i) r[i] = 0.0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) r[slot(n, i, j)] = c[(i - 1) * n + j];
  } else if ((count_a == 9 && count_b == 3) || (count_a == 4 && count_b == 2)) {
    const int n = count_b;
    double c[4] = {};
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= n; ++k) c[i] += at(a, n, i, k) * b[k];
    for (int i = 1; i <= n; ++i) r[i] = c[i];
    result_count = n;
  } else if (count_a == 3 && count_b == 3) {
    // Two 3-vectors give their outer product, a 3x3 matrix, not a scalar.
    double c[10] = {};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) c[(i - 1) * 3 + j] = a[i] * b[j];
    result_count = 11;
    for (int i = 1; i <= 11; ++i) r[i] = 0.0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r[slot(3, i, j)] = c[(i - 1) * 3 + j];
  }
  // For a pair without a product this uses the result_count passed in, so the caller must have set
  // it to a valid slot count.
  mark_layout(area, result_count);
}

void rotation_matrix(MatrixWorkArea& area) {
  // The axis and angle must be read before the clearing below, which wipes block A as well.
  const double ax = area.A()[1], ay = area.A()[2], az = area.A()[3];
  const double angle = area.A()[4] * (3.141592653589793 / 180.0);
  const double c = std::cos(angle), s = std::sin(angle), f = 1.0 - c;
  for (double& v : area.value) v = 0.0;
  for (int32_t& t : area.type) t = 0;
  // Axis (0, 0, 1) and 90 degrees give the rows 0 -1 0, 1 0 0 and 0 0 1, so slot 2 holds -1 and
  // slots 5 and 11 hold 1. The axis must have unit length for the result to be a pure rotation.
  const double rows[3][3] = {{c + ax * ax * f, ax * ay * f - az * s, ax * az * f + ay * s},
                             {ax * ay * f + az * s, c + ay * ay * f, ay * az * f - ax * s},
                             {ax * az * f - ay * s, ay * az * f + ax * s, c + az * az * f}};
  double* r = area.R();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i * 4 + j + 1] = rows[i][j];
  mark_layout(area, 11);
}

double airy_elevation(const double* a, double t) {
  const double L = a[0], H = a[1], X = a[2], g = a[3];
  // Deep-water dispersion: omega squared is g times k. Gravity is a[3] here but a[4] in the two
  // velocity functions, where a[3] is Z.
  const double k = two_pi / L, omega = std::sqrt(two_pi * g / L);
  return 0.5 * H * std::sin(k * X - omega * t);
}

double airy_horizontal_velocity(const double* a, double t) {
  const double L = a[0], H = a[1], X = a[2], Z = a[3], g = a[4];
  const double k = two_pi / L, omega = std::sqrt(two_pi * g / L);
  const double theta = k * X - omega * t;
  if (Z > 0.5 * H * std::sin(theta)) return 0.0;  // above the surface
  return 0.5 * H * omega * std::exp(k * Z) * std::cos(theta);
}

double airy_normal_velocity(const double* a, double t, const double v[3], const double n[3]) {
  const double L = a[0], H = a[1], X = a[2], Z = a[3];
  const double k = two_pi / L;
  const double omega = std::sqrt(two_pi * a[4] / L);
  // Repeats the surface test of airy_horizontal_velocity. That function returns 0 above the water,
  // which alone would leave the point's own normal velocity as the result.
  if (Z > 0.5 * H * std::sin(k * X - omega * t)) return 0.0;
  const double u = airy_horizontal_velocity(a, t);
  return (v[0] - u) * n[0] + v[1] * n[1] + v[2] * n[2];
}

double mine_dry_pressure(const double* a, int32_t count, const double p[3], const double n[3],
                         double t, double dist) {
  mine_load_state = 2;
  if (run_unit_system_code() == 0) {
    input_error(command_function, 0, 0, 0, 81, 1);
    return 0.0;
  }
  const double W = a[0], mx = a[1], my = a[2], mz = a[3], zs = a[4];
  const double s = count >= 6 ? a[5] : 1.0;
  const double E = 4.5e6 * W;
  const double cs = 2000.0 * velocity_unit_factor();
  const double a0 = 60000.0 / std::cbrt(E) / time_unit_factor();
  const double r[3] = {p[0] - mx, p[1] - my, p[2] - mz};
  const double R = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double e[3] = {r[0] / R, r[1] / R, r[2] / R};
  const double rho = std::sqrt(r[0] * r[0] + r[1] * r[1]);
  // Arrival time at the point: the path R less dist, at speed cs, stretched by s.
  const double ta = R * s / cs - dist * s / cs;
  const double lf = length_unit_factor();
  const double h = (p[2] - mz) / lf, d = (zs - mz) / lf, rho_m = rho / lf;
  const double q = (e[0] * n[0] + e[1] * n[1] + e[2] * n[2]) / lf;
  const double ez = e[2] / lf;
  // Only faces that look downward, lie above the mine, do not point away from it and have been
  // reached by the load get a pressure. The test on h also keeps h and ez from being zero in the
  // divisions below, and it catches a point at the mine itself, where e is NaN.
  if (n[2] >= 0.0 || h <= 0.0 || ta >= t || q > 0.0) return 0.0;
  const double decay = std::max(a0 / s, 0.2 / (R * s / cs));
  const double lambda = 2.2 * d / h;
  const double p1 = std::pow(h, 1.25);
  // The f suffix rounds the constant to single precision before it is widened; dropping it would
  // change the results slightly.
  const double p2 = std::pow(static_cast<double>(2.9842e-4f) * W, 2.0 / 3.0);
  const double p3 = std::pow(3.141592653589793 * p2, 0.375);
  const double V = p1 * p3 * std::tanh(std::pow(lambda, 1.5));
  const double F = 1600.0 * E;
  double impulse = 0.0;
  if (rho_m != 0.0) {
    const double y = std::tanh(static_cast<double>(0.9589f) * rho_m * d / V);
    impulse = std::sqrt(F / h) * 0.1352 * (1.0 + 0.778 * d / h) * std::pow(y / (rho_m * d / V), 3.25);
  } else {
    // Straight above the mine the other branch would be 0/0. This is its limit, since 0.1352 times
    // 0.9589 to the power 3.25 is about 0.11796.
    impulse = std::sqrt(F / h) * 0.1179620003223419 * (1.0 + 0.778 * d / h);
  }
  // decay times the exponential integrates to 1 over the time after arrival, so for a fixed point
  // decay shapes the pulse without changing its total impulse. The length factor in q and ez
  // cancels in their ratio.
  return decay * (q * q / (ez * ez)) * std::exp(-decay * (t - ta)) * impulse * time_unit_factor() *
         pressure_unit_factor();
}

double parameter_value_by_name(std::string_view text, int32_t& position) {
  // Only the first 20 characters of text are scanned; a name that runs past them is cut there.
  const int32_t limit = std::min<int32_t>(20, static_cast<int32_t>(text.size()));
  std::string name;
  int32_t p = position + 1;
  while (p <= limit) {
    const char c = text[p - 1];
    if (!is_parameter_name_character(c)) break;
    name.push_back(c);
    ++p;
  }
  // Steps back from the character that ended the scan. In "2*%len+1" with position 3, the scan
  // stops at the "+" in place 7 and position becomes 6, the "n".
  position = p - 1;
  const int32_t n = find_parameter(name);
  if (n == 0) {
    const std::vector<std::string> lines = {"", "", "Error: Undefined parameter",
                                            "       Parameter  " + name};
    write_screen_lines(lines, true);
    exit_program(1);
  }
  mark_parameter_referenced(n);
  return parameter_table.value[parameter_position(n, 1)];
}

double time_of_day_seconds() {
  // Local time in whole seconds; the value falls back to 0 at midnight, so a difference taken
  // across it is negative.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}
