// material_driver: runs one material point along a standard path and writes
// one CSV row per step to standard output.
//
//   material_driver [--volume V] [--device] MATERIAL_FILE PATH AMOUNT STEPS DT [ANGLE_PER_STEP]
//   material_driver [--volume V] [--device] --deck DECK MATERIAL_ID PATH AMOUNT STEPS DT [ANGLE_PER_STEP]
//
// --device updates the point's stresses with the material type's device
// unit on an emulated device (a one-element group of the device stress
// job) instead of the host's models; a type without a unit, or a material
// that its unit leaves on the host, stops the program with a message.
// --volume V sets the point's volume (default: the cube of the element
// size), e.g. that of one of the eight points of a hexahedron to compare
// with a run, for the models that take a length from it.
//
// MATERIAL_FILE holds the completed parameter block, one item a line:
//   type N            material type
//   slot K VALUE      parameter slot K (from 1)
//   eos V1 V2 V3 ...  equation-of-state parameters
//   eos_type N        equation-of-state type (1 Gruneisen, the default;
//                     2 polynomial, 3 Tait)
//   history K VALUE   history slot K before the set-up
//   size H            element size
//   curve X1 Y1 X2 Y2 ...  a tabulated curve; user IDs 1, 2, ... in order
// Lines starting with '#' or '$' are comments. With --deck the material
// MATERIAL_ID of the keyword deck DECK (its *MAT_ card with its curves,
// properties and, through a *PART, its equation of state) is read and
// completed by the solver's deck reader and material report, as in a run.
// PATH is uniaxial_strain, uniaxial_stress, hydrostatic, shear or
// confined_shear (simple shear with axis 3 pressed in by a tenth of the
// shear); AMOUNT the final stretch minus 1 (the engineering shear for the
// shears); ANGLE_PER_STEP
// (radians, about the axis (0, 0.6, 0.8)) turns the point rigidly on top of
// the path.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "material_deck.h"
#include "material_point_driver.h"
#include "materials/material_tables_install.h"
#include "run/layer_services.h"

namespace {

int fail(const std::string& message) {
  std::cerr << "material_driver: " << message << '\n';
  return 1;
}

// Reads the completed block of a material file; an empty message when fine.
std::string read_material_file(const char* name, material_driver::Material& m) {
  std::ifstream in(name);
  if (!in) return std::string("cannot open ") + name;
  m.prm.assign(100, 0.0);
  std::string line;
  int32_t number = 0;
  bool have_type = false;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#' || key[0] == '$') continue;
    const std::string where = std::string(name) + " line " + std::to_string(number);
    if (key == "type") {
      if (!(words >> m.type) || m.type < 1 || m.type > 52) return where + ": bad type";
      have_type = true;
    } else if (key == "slot") {
      int32_t k = 0;
      double v = 0.0;
      if (!(words >> k >> v) || k < 1 || k > 100) return where + ": bad slot";
      m.prm[static_cast<size_t>(k - 1)] = v;
    } else if (key == "eos") {
      double v = 0.0;
      while (words >> v) m.eos.push_back(v);
      if (m.eos.empty()) return where + ": no equation-of-state values";
    } else if (key == "eos_type") {
      if (!(words >> m.eos_type)) return where + ": bad equation-of-state type";
    } else if (key == "history") {
      int32_t k = 0;
      double v = 0.0;
      if (!(words >> k >> v) || k < 1) return where + ": bad history slot";
      m.initial_history.emplace_back(k, v);
    } else if (key == "curve") {
      std::vector<std::pair<double, double>> pairs;
      double x = 0.0, y = 0.0;
      while (words >> x >> y) pairs.emplace_back(x, y);
      if (pairs.empty()) return where + ": no curve points";
      m.curves.push_back(std::move(pairs));
    } else if (key == "size") {
      if (!(words >> m.element_size) || !(m.element_size > 0.0)) return where + ": bad size";
    } else {
      return where + ": unknown item " + key;
    }
  }
  if (!have_type) return std::string(name) + ": no material type";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace material_driver;
  install_layer_services();
  install_material_tables();
  double volume = 0.0;
  Side side = Side::host;
  for (bool more = true; more;) {
    more = false;
    if (argc > 2 && std::string(argv[1]) == "--volume") {
      char* end = nullptr;
      volume = std::strtod(argv[2], &end);
      if (*end != '\0' || !(volume > 0.0)) return fail("bad volume");
      argv += 2;
      argc -= 2;
      more = true;
    } else if (argc > 1 && std::string(argv[1]) == "--device") {
      side = Side::device;
      ++argv;
      --argc;
      more = true;
    }
  }
  // With --deck the material takes three arguments instead of one.
  const bool deck = argc > 1 && std::string(argv[1]) == "--deck";
  const int shift = deck ? 2 : 0;
  if (argc < 6 + shift || argc > 7 + shift)
    return fail("usage: material_driver [--volume V] [--device] MATERIAL_FILE PATH AMOUNT STEPS DT "
                "[ANGLE_PER_STEP]\n"
                "   or: material_driver [--volume V] [--device] --deck DECK MATERIAL_ID PATH AMOUNT STEPS DT "
                "[ANGLE_PER_STEP]");
  argv += shift;
  argc -= shift;
  Material m;
  if (deck) {
    char* end = nullptr;
    const long id = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || id < 1 || id > 2147483647L) return fail("bad MATERIAL_ID");
    m = read_material_deck(argv[0], static_cast<int32_t>(id));
  } else {
    const std::string problem = read_material_file(argv[1], m);
    if (!problem.empty()) return fail(problem);
  }

  if (volume > 0.0) m.volume = volume;
  const std::string path = argv[2];
  char* end = nullptr;
  const double amount = std::strtod(argv[3], &end);
  if (*end != '\0') return fail("bad AMOUNT");
  const long steps = std::strtol(argv[4], &end, 10);
  if (*end != '\0' || steps < 1 || steps > 10000000) return fail("bad STEPS");
  const double dt = std::strtod(argv[5], &end);
  if (*end != '\0' || !(dt > 0.0)) return fail("bad DT");
  double turn = 0.0;
  if (argc == 7) {
    turn = std::strtod(argv[6], &end);
    if (*end != '\0') return fail("bad ANGLE_PER_STEP");
  }
  if (path != "uniaxial_strain" && path != "uniaxial_stress" && path != "hydrostatic" &&
      path != "shear" && path != "confined_shear")
    return fail("unknown path " + path);

  std::unique_ptr<PointDriver> made;
  try {
    made = std::make_unique<PointDriver>(m, side);
  } catch (const std::invalid_argument& e) {
    return fail(e.what());
  }
  PointDriver& driver = *made;
  std::cout << csv_header(driver.history_length()) << '\n';
  const double axis[3] = {0.0, 0.6, 0.8};
  for (long n = 1; n <= steps; ++n) {
    const double x = amount * static_cast<double>(n) / static_cast<double>(steps);
    Nine u = identity, r = rotation(axis, turn * static_cast<double>(n));
    if (path == "uniaxial_stress") {
      std::cout << csv_line(driver.step_uniaxial_stress(1.0 + x, r, dt)) << '\n';
      continue;
    }
    if (path == "uniaxial_strain") u = uniaxial_strain(1.0 + x);
    else if (path == "hydrostatic") u = hydrostatic(1.0 + x);
    else {
      u = path == "shear" ? simple_shear_stretch(x) : confined_shear_stretch(x);
      r = product(r, simple_shear_rotation(x));
    }
    std::cout << csv_line(driver.step(u, r, dt)) << '\n';
  }
  return 0;
}
