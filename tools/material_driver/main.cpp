// material_driver: runs one material point along a standard path and writes
// one CSV row per step to standard output.
//
//   material_driver MATERIAL_FILE PATH AMOUNT STEPS DT [ANGLE_PER_STEP]
//
// MATERIAL_FILE holds the completed parameter block, one item a line:
//   type N            material type
//   slot K VALUE      parameter slot K (from 1)
//   eos V1 V2 V3 ...  equation-of-state parameters
//   history K VALUE   history slot K before the set-up
//   size H            element size
//   curve X1 Y1 X2 Y2 ...  a tabulated curve; user IDs 1, 2, ... in order
// Lines starting with '#' or '$' are comments. PATH is uniaxial_strain,
// uniaxial_stress, hydrostatic or shear; AMOUNT the final stretch minus 1 (the engineering
// shear for shear); ANGLE_PER_STEP (radians, about the axis (0, 0.6, 0.8))
// turns the point rigidly on top of the path.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "material_point_driver.h"

namespace {

int fail(const std::string& message) {
  std::cerr << "material_driver: " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace material_driver;
  if (argc < 6 || argc > 7)
    return fail("usage: material_driver MATERIAL_FILE PATH AMOUNT STEPS DT [ANGLE_PER_STEP]");
  std::ifstream in(argv[1]);
  if (!in) return fail(std::string("cannot open ") + argv[1]);
  Material m;
  m.prm.assign(100, 0.0);
  std::string line;
  int32_t number = 0;
  bool have_type = false;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#' || key[0] == '$') continue;
    const std::string where = std::string(argv[1]) + " line " + std::to_string(number);
    if (key == "type") {
      if (!(words >> m.type) || m.type < 1 || m.type > 52) return fail(where + ": bad type");
      have_type = true;
    } else if (key == "slot") {
      int32_t k = 0;
      double v = 0.0;
      if (!(words >> k >> v) || k < 1 || k > 100) return fail(where + ": bad slot");
      m.prm[static_cast<size_t>(k - 1)] = v;
    } else if (key == "eos") {
      double v = 0.0;
      while (words >> v) m.eos.push_back(v);
      if (m.eos.empty()) return fail(where + ": no equation-of-state values");
    } else if (key == "history") {
      int32_t k = 0;
      double v = 0.0;
      if (!(words >> k >> v) || k < 1) return fail(where + ": bad history slot");
      m.initial_history.emplace_back(k, v);
    } else if (key == "curve") {
      std::vector<std::pair<double, double>> pairs;
      double x = 0.0, y = 0.0;
      while (words >> x >> y) pairs.emplace_back(x, y);
      if (pairs.empty()) return fail(where + ": no curve points");
      m.curves.push_back(std::move(pairs));
    } else if (key == "size") {
      if (!(words >> m.element_size) || !(m.element_size > 0.0)) return fail(where + ": bad size");
    } else {
      return fail(where + ": unknown item " + key);
    }
  }
  if (!have_type) return fail(std::string(argv[1]) + ": no material type");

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
      path != "shear")
    return fail("unknown path " + path);

  PointDriver driver(m);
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
      u = simple_shear_stretch(x);
      r = product(r, simple_shear_rotation(x));
    }
    std::cout << csv_line(driver.step(u, r, dt)) << '\n';
  }
  return 0;
}
