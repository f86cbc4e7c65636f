/*
 * Builds a table of conversion factors per unit system and quantity code, and converts values with
 * it. init_unit_systems must run first: it fills the table, copies the run's column and reports
 * the units; until then the factors are 0 and a conversion returns its value unchanged. A
 * conversion goes through SI by dividing the target system's factor by the source system's.
 */
#include "numerics/unit_systems.h"

#include <cmath>
#include <cstdio>

#include "report/report_writers.h"

namespace {

constexpr double fahrenheit_offset = 459.67;

struct UnitSystem {
  const char *mass, *distance, *time, *temperature;
  double M, L, T, K;
};

// Each number says how many of the system's units make one SI unit: 1 kg is 0.001 ton and 1 m is
// 1000 mm. Row 0 is a filler so that the system code indexes the table directly.
const UnitSystem unit_systems[unit_system_count + 1] = {
    {"", "", "", "", 1, 1, 1, 1},
    {"kg", "m", "s", "K", 1, 1, 1, 1},
    {"ton", "mm", "s", "K", 0.001, 1000, 1, 1},
    {"g", "cm", "micro second", "K", 1000, 100, 1000000, 1},
    {"slinch", "inch", "s", "F", 0.0057101483039717505, 39.37007874015748, 1, 1.8},
    {"kg", "mm", "ms", "K", 1, 1000, 1000, 1},
    {"g", "cm", "s", "K", 1000, 100, 1, 1},
    {"g", "mm", "ms", "K", 1000, 1000, 1000, 1},
};

void fill_column(int32_t system) {
  const UnitSystem& u = unit_systems[system];
  const double M = u.M, L = u.L, T = u.T, K = u.K;
  double* f = unit_factor_table[system];
  // Codes not assigned below stay 0, which unit_factor_between takes as "no rule" and so leaves
  // the value alone.
  for (int32_t q = 0; q <= quantity_code_count; ++q) f[q] = 0.0;
  f[1] = M;
  f[2] = L;
  f[3] = T;
  // Derived factors follow from the dimensions. For system 2, density gives 0.001 / 1000^3 =
  // 1e-12, so 7800 kg/m3 becomes 7.8e-9 ton/mm3.
  f[4] = M / (L * L * L);
  f[5] = M / (L * T * T);
  f[6] = M * L * L / (T * T);
  f[7] = L / T;
  f[8] = K;
  f[9] = L / (T * T);
  f[10] = M * L / (T * T);
  f[11] = M / (L * T);
  f[12] = 1.0 / T;
  f[13] = M / (T * T);
  // Stress times the square root of a length: M / (L T^2) times sqrt(L).
  f[14] = M / (std::sqrt(L) * T * T);
  f[15] = M / (L * L * T * T);
  f[16] = L * L * L;
  f[17] = 1.0 / K;
  f[18] = L * L / (K * T * T);
  f[19] = M * L / (T * T * T * K);
  f[20] = M * L * L;
  f[30] = M * L * L / (T * T);
}

void write_units_section(int32_t system) {
  const UnitSystem& u = unit_systems[system];
  report_int("[ UNITS ]", 0, 9, 0);
  report_blank_line();
  report_text("  Mass                        ", u.mass, 30);
  report_text("  Distance                    ", u.distance, 30);
  report_text("  Time                        ", u.time, 30);
  report_text("  Temperature                 ", u.temperature, 30);
  report_blank_line();
}

}  // namespace

void init_unit_systems() {
  for (int32_t system = 1; system <= unit_system_count; ++system) fill_column(system);
  const bool selected = model_unit_system >= 1 && model_unit_system <= unit_system_count;
  // Without a valid selection the SI column is used, but no units section is written.
  const int32_t column = selected ? model_unit_system : 1;
  for (int32_t q = 0; q <= quantity_code_count; ++q) current_unit_factors[q] = unit_factor_table[column][q];
  if (selected) write_units_section(model_unit_system);
}

double unit_factor_between(double value, int32_t quantity_code, int32_t from_system,
                           int32_t to_system) {
  // A target of 0 counts as SI, whereas a source of 0 means that the value is already in the right
  // units.
  const int32_t to = to_system < 2 ? 1 : to_system;
  if (quantity_code == 0 || from_system == 0 || from_system == to) return value;
  if (quantity_code > quantity_code_count || quantity_code < 0) return value;
  if (from_system < 1 || from_system > unit_system_count || to > unit_system_count) return value;
  const double from_factor = unit_factor_table[from_system][quantity_code];
  // A quantity without a conversion rule (strain, angles, ...) is
  // dimensionless: it keeps its value.
  if (from_factor == 0.0) return value;
  // Stress from system 5 to system 2: 1e-6 / 1e-9 = 1000, so 1 GPa becomes 1000 MPa.
  const double c = unit_factor_table[to][quantity_code] / from_factor;
  // Kelvin and degrees Fahrenheit differ by a factor and an offset: F =
  // 1.8 K - 459.67. The way back divides the same offset by the factor, so a
  // temperature converted there and back comes out as it went in.
  if (quantity_code == 8) {
    // 300 K gives 1.8 * 300 - 459.67 = 80.33 F. With c = 1 both systems use the same scale and no
    // offset applies.
    if (c > 1.0) return c * value - fahrenheit_offset;
    if (c < 1.0) return c * value + fahrenheit_offset / 1.8;
  }
  return c * value;
}

double unit_factor(double value, int32_t quantity_code, int32_t from_system) {
  return unit_factor_between(value, quantity_code, from_system, model_unit_system);
}

std::string quantity_name(int32_t quantity_code) {
  const char* name = "unknown";
  switch (quantity_code) {
    case 1: name = "mass"; break;
    case 2: name = "length"; break;
    case 3: name = "time"; break;
    case 4: name = "density"; break;
    case 5: name = "stress"; break;
    case 6: name = "energy"; break;
    case 7: name = "velocity"; break;
    case 8: name = "temperature"; break;
    case 9: name = "acceleration"; break;
    case 10: name = "force"; break;
    case 11: name = "viscosity"; break;
    case 12: name = "rate"; break;
    case 18: name = "heat capacity"; break;
    case 30: name = "moment"; break;
    default: break;
  }
  // The names above are all shorter than 20 characters, so the resize pads and does not cut. Codes
  // that have a factor but no name, such as 13, give "unknown".
  std::string padded = name;
  padded.resize(20, ' ');
  return padded;
}
