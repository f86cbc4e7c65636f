// The comparison of material paths through the whole program with the
// single-point driver: a deck strains cubes homogeneously (uniaxial strain
// along x, or simple shear in x-y, plain or with the z faces pressed in),
// and the stresses of "element.out" (in the element's corotational frame)
// turned by the stretch's rotation R must equal the driver's global
// stresses along the same F(t) for the same card, read from the same deck,
// to output precision. Each deck test file of material paths derives its
// fixture from MaterialPaths.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace material_paths {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

struct Cube {
  int element, material;
  bool shear;
  double speed;  // of the moved face, m/s
  double step = 0.0;  // the deck's fixed step, taken by the driver too; 0: 200 driver steps
  // Shear with the faces z = 0 and z = L pressed together at a tenth of the
  // shear speed (the driver's path confined_shear); R is that of the shear.
  bool confined = false;
};

inline const char* path_name(const Cube& c) {
  return !c.shear ? "uniaxial_strain" : c.confined ? "confined_shear" : "shear";
}

// Edge of the cubes of the decks: 10 mm.
constexpr double edge = 0.01;
// The volume of a point of the cubes (eight points each), which the driver's
// point takes: the concretes take their bulk-viscosity length from it.
constexpr double point_volume = edge * edge * edge / 8.0;

// The CSV rows the driver program prints for the arguments.
inline std::vector<std::vector<double>> driver_rows(const std::string& folder, const std::string& arguments) {
  const std::string command = "cd '" + folder + "' && " + MATERIAL_DRIVER_BINARY + " " + arguments +
                              " > driver.csv 2> driver.err";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << arguments;
  std::FILE* f = std::fopen((folder + "/driver.csv").c_str(), "r");
  std::vector<std::vector<double>> rows;
  if (f == nullptr) return rows;
  char line[8192];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (line[0] == 't') continue;  // the header
    std::vector<double> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
    rows.push_back(row);
  }
  std::fclose(f);
  return rows;
}

// The "element.out" rows of point 1 after time 0, by element: time, element,
// point, six stresses, six strains, volume, plastic strain, damage.
inline std::map<int, std::vector<std::vector<double>>> point_one_rows(const std::string& text) {
  std::map<int, std::vector<std::vector<double>>> rows;
  for (const auto& v : kestova_run::number_rows(text))
    if (v.size() >= 9 && v[0] > 0.0 && static_cast<int>(v[2]) == 1)
      rows[static_cast<int>(v[1])].push_back(v);
  return rows;
}

// Runs the deck and compares the point-1 stresses of "element.out" of each
// cube at every output time with the driver's for the same card and F(t).
class MaterialPaths : public KestovaRun {
 protected:
  void compare_with_driver(const std::string& deck, const std::vector<Cube>& cubes);
};

inline void MaterialPaths::compare_with_driver(const std::string& deck, const std::vector<Cube>& cubes) {
  copy_deck(deck, "materials");
  const RunResult r = run({"i=" + deck});
  ASSERT_EQ(r.exit_code, 0) << r.output;

  auto rows = point_one_rows(read(folder_ / "element.out"));
  for (const Cube& c : cubes) {
    SCOPED_TRACE("element " + std::to_string(c.element));
    ASSERT_GE(rows[c.element].size(), 3u);
    // With the deck's fixed step one driver run to the last output time
    // gives every earlier one as well (its row n is at n steps).
    std::vector<std::vector<double>> fixed_step_rows;
    if (c.step > 0.0) {
      const double t = rows[c.element].back()[0];
      const long steps = std::lround(t / c.step);
      char arguments[256];
      std::snprintf(arguments, sizeof arguments, "--volume %.12g --deck %s %d %s %.12g %ld %.12g", point_volume,
                    deck.c_str(), c.material,
                    path_name(c), c.speed * steps * c.step / edge, steps, c.step);
      fixed_step_rows = driver_rows(folder_.string(), arguments);
      ASSERT_EQ(fixed_step_rows.size(), static_cast<size_t>(steps));
    }
    // The largest printed stress of the path: a failed point's stresses
    // are zero in both runs up to round-off, which is far below it.
    double path_largest = 0.0;
    for (const std::vector<double>& out : rows[c.element])
      for (size_t i = 3; i < 9; ++i) path_largest = std::max(path_largest, std::fabs(out[i]));
    ASSERT_GT(path_largest, 0.0);
    for (const std::vector<double>& out : rows[c.element]) {
      const double t = out[0], amount = c.speed * t / edge;
      std::vector<double> d;
      if (c.step > 0.0) {
        d = fixed_step_rows[static_cast<size_t>(std::lround(t / c.step) - 1)];
        ASSERT_NEAR(d[0], t, 1e-5 * t) << "the driver's row of the output time";
      } else {
        char arguments[256];
        std::snprintf(arguments, sizeof arguments, "--volume %.12g --deck %s %d %s %.12g 200 %.12g", point_volume,
                      deck.c_str(), c.material,
                      path_name(c), amount, t / 200);
        const std::vector<std::vector<double>> all = driver_rows(folder_.string(), arguments);
        ASSERT_FALSE(all.empty());
        d = all.back();
      }
      ASSERT_GE(d.size(), 13u);
      // The corotational stress of the output turned into the global frame:
      // R turns by -atan(gamma / 2) about z in simple shear, none otherwise.
      const double a = c.shear ? -std::atan(amount / 2.0) : 0.0, co = std::cos(a), si = std::sin(a);
      const double sx = out[3], sy = out[4], sxy = out[6];
      const double global[6] = {co * co * sx + si * si * sy - 2.0 * co * si * sxy,
                                si * si * sx + co * co * sy + 2.0 * co * si * sxy,
                                out[5],
                                co * si * (sx - sy) + (co * co - si * si) * sxy,
                                co * out[7] + si * out[8],
                                -si * out[7] + co * out[8]};
      double scale = 0.0;
      for (double s : global) scale = std::max(scale, std::fabs(s));
      // Output precision: half a unit of the fifth printed digit of the
      // largest component (the turn combines up to three printed values),
      // and the time's six printed digits (5e-6 of it); for a row of a
      // failed point (zero stresses up to round-off) 1e-9 of the path's
      // largest stress.
      const double half_unit =
          scale > 0.0 ? 0.5 * std::pow(10.0, std::floor(std::log10(scale)) - 4.0) : 0.0;
      const double tolerance = std::max(1.5 * half_unit + 5e-6 * scale, 1e-9 * path_largest);
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(d[static_cast<size_t>(7 + i)], global[i], tolerance)
            << "t " << t << " stress " << i;
    }
  }
}

}  // namespace material_paths
