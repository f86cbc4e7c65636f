/*
 * Turns a quantity code and a unit system into the braced labels that head curves and columns. One
 * table leads from the code to a row of units, from which the unit system picks the column, and a
 * parallel table gives the quantity's name. Unknown codes and systems shorten the label and are
 * not treated as errors. Text from a caller is used only up to its first star, and the unit text
 * supplies the closing brace of every label that has one.
 */
#include "report/unit_labels.h"

#include "report/text_fields.h"

namespace {

// Each unit table needs exactly this many entries in the same order of systems, because the
// lookups index them without a further check.
constexpr int unit_systems = 7;

// Units by quantity code (row) and unit system 1 SI, 2 MMTONS, 3 CMGUS,
// 4 IPS, 5 MMKGMS, 6 CMGS, 7 MMGMS (column).
constexpr std::string_view mass[] = {"kg", "tonne", "g", "slinch", "kg", "g", "g"};
constexpr std::string_view length[] = {"m", "mm", "cm", "in", "mm", "cm", "mm"};
constexpr std::string_view time[] = {"s", "s", "us", "s", "ms", "s", "ms"};
constexpr std::string_view density[] = {"kg/m^3", "tonne/mm^3", "g/cm^3", "slinch/in^3",
                                        "kg/mm^3", "g/cm^3", "g/mm^3"};
constexpr std::string_view stress[] = {"Pa", "MPa", "Mbar", "psi", "GPa", "dPa", "MPa"};
constexpr std::string_view energy[] = {"J", "mJ", "g*cm^2/us^2", "in*lbf", "J", "g*cm^2/s^2", "mJ"};
constexpr std::string_view velocity[] = {"m/s", "mm/s", "cm/us", "in/s", "mm/ms", "cm/s", "mm/ms"};
constexpr std::string_view temperature[] = {"K", "K", "K", "F", "K", "K", "K"};
constexpr std::string_view acceleration[] = {"m/s^2",  "mm/s^2", "cm/us^2", "in/s^2",
                                             "mm/ms^2", "cm/s^2", "mm/ms^2"};
constexpr std::string_view force[] = {"N", "N", "g*cm/us^2", "lbf", "kN", "g*cm/s^2", "N"};
constexpr std::string_view strain_rate[] = {"1/s", "1/s", "1/us", "1/s", "1/ms", "1/s", "1/ms"};
constexpr std::string_view rotation[] = {"rad", "rad", "rad", "rad", "rad", "rad", "rad"};
constexpr std::string_view spin[] = {"rad/s", "rad/s", "rad/us", "rad/s", "rad/ms", "rad/s", "rad/ms"};
constexpr std::string_view moment[] = {"Nm", "Nmm", "g*cm^2/us^2", "in*lbf", "Nm", "g*cm^2/s^2", "Nmm"};
constexpr std::string_view momentum[] = {"Ns", "Ns", "g*cm/us", "lbf*in/s", "Ns", "g*cm/s", "mNs"};
constexpr std::string_view impulse_intensity[] = {"Pa*s",  "MPa*s", "g/(cm*us)", "psi*s",
                                                  "MPa*s", "dPa*s", "kPa*s"};
constexpr std::string_view volume[] = {"m^3", "mm^3", "cm^3", "in^3", "mm^3", "cm^3", "mm^3"};
constexpr std::string_view area[] = {"m^2", "mm^2", "cm^2", "in^2", "mm^2", "cm^2", "mm^2"};
constexpr std::string_view dimensionless[] = {"-", "-", "-", "-", "-", "-", "-"};
constexpr std::string_view flow[] = {"kg/s", "tonne/s", "g/us", "slinch/s", "kg/ms", "g/s", "g/ms"};

// Units of the quantity codes 1 to 30; null for 11, which has none.
constexpr const std::string_view* units_by_quantity[31] = {
    nullptr,       mass,        length,    time,     density,       stress,
    energy,        velocity,    temperature, acceleration, force,   nullptr,
    strain_rate,   rotation,    spin,      moment,   momentum,      impulse_intensity,
    volume,        area,        time,      length,   length,        length,
    dimensionless, dimensionless, momentum, stress,  dimensionless, flow,
    moment,
};

// Holds for the rotation and dimensionless rows only, whose unit can therefore be printed without
// a valid unit system.
bool same_in_every_system(const std::string_view* units) {
  for (int s = 1; s < unit_systems; ++s) {
    if (units[s] != units[0]) return false;
  }
  return true;
}

// Gives one of three forms: empty for a code without units, the bracketed unit and a closing
// brace, or the brace alone when the system is not 1 to 7 and the unit depends on it. Force in
// system 5 gives [kN]}, and in system 0 just }. The caller has to provide the opening brace.
std::string unit_text(int32_t quantity, int32_t unit_system) {
  if (quantity < 1 || quantity > 30 || units_by_quantity[quantity] == nullptr) return {};
  const std::string_view* units = units_by_quantity[quantity];
  if (unit_system >= 1 && unit_system <= unit_systems) {
    return "[" + std::string(units[unit_system - 1]) + "]}";
  }
  if (same_in_every_system(units)) return "[" + std::string(units[0]) + "]}";
  return "}";
}

// Code 30 shares the units of this code but is not excluded below, so it still gets a label such
// as {Torque [Nm]}.
constexpr int32_t moment_quantity = 15;

// Names of the quantity codes 1 to 30; empty where a code has no name (11).
constexpr std::string_view quantity_names[31] = {
    "",
    "Mass",
    "Displacement",
    "Time",
    "Density",
    "Stress",
    "Energy",
    "Velocity",
    "Temperature",
    "Acceleration",
    "Force",
    "",
    "Strain rate",
    "Rotation",
    "Spin",
    "Moment",
    "Momentum",
    "Impulse intensity",
    "Volume",
    "Area",
    "Time step size",
    "Coordinate",
    "Distance",
    "Penetration",
    "Damage",
    "Effective plastic strain",
    "Impulse",
    "Pressure",
    "Strain",
    "Flow",
    "Torque",
};

}  // namespace

std::string_view quantity_header_name(int32_t quantity) {
  // The range test guards the table index; callers take an empty name as a code without a label.
  return quantity >= 1 && quantity <= 30 ? quantity_names[quantity] : std::string_view();
}

std::string label_for_quantity(int32_t quantity, int32_t unit_system) {
  // Time in seconds: the clock time column, whatever the run's units.
  if (quantity == 100) return "{Time [s]}";
  // The header lines of code 15 name torques and moments without a unit.
  if (quantity == moment_quantity || quantity_header_name(quantity).empty()) return {};
  const std::string unit = unit_text(quantity, unit_system);
  const std::string name = "{" + std::string(quantity_header_name(quantity));
  // A lone brace follows the name without a blank: velocity gives {Velocity [in/s]} in system 4
  // but {Velocity} in system 0.
  return unit == "}" ? name + unit : name + " " + unit;
}

std::string curve_header_line(std::string_view text, int32_t quantity, int32_t unit_system) {
  // Without a star, find returns npos and substr keeps the whole text.
  const std::string_view name = text.substr(0, text.find('*'));
  std::string label = label_for_quantity(quantity, unit_system);
  // The longest label the tables yield now, {Impulse intensity [g/(cm*us)]}, has 31 characters, so
  // the cut acts only if longer names or units are added.
  if (label.size() > 40) label.resize(40);
  // When the quantity has no label, trimming removes the joining blank and leaves the name alone.
  return std::string(trim_right(std::string(name) + " " + label));
}

// Adds only the unit text, so an opening brace has to be part of name: {x*rest with quantity 2 in
// system 1 becomes {x [m]}. For a code without units the result ends in a blank.
std::string unit_label(int32_t quantity, int32_t unit_system, std::string_view name) {
  const std::string_view before_star = name.substr(0, name.find('*'));
  std::string label = std::string(trim_right(before_star)) + " " + unit_text(quantity, unit_system);
  // The cut takes the end of the label, so a name close to 80 characters loses its unit and
  // closing brace first.
  if (label.size() > 80) label.resize(80);
  return label;
}

void write_function_curve_header(std::FILE* file, std::string_view name, int32_t quantity,
                                 int32_t run_unit_system) {
  const std::string label = unit_label(quantity, run_unit_system, name);
  // The view points into label, which must therefore stay a named string until the write is done.
  // The stream is used without a test, so the caller must pass an open one.
  const std::string_view line = trim_right(label);
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
}
