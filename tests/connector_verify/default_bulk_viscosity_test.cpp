// The default bulk viscosity of one point of a solid without an equation of
// state (elements/bulk_viscosity.h), on the single-point material driver's
// one-element model: an elastic Johnson-Cook steel (its yield out of reach)
// squeezed or stretched equally along the three axes, then the pass of the
// force phase over its family.
// - In compression after time 0 the point's pressure is the closed form
//   q = rho l |r| (0.06 c + 1.5 l |r|), l the cube root of the point's
//   volume, r the volumetric strain rate, c the dilatational wave speed
//   sqrt((1.333333 G + K) / rho) (K / G below 5); in expansion and at
//   time 0 it is 0.
// - The material's stored state is its own: a path of compression and
//   release with the pass after every step gives the same stresses and the
//   same point energies, bit for bit, as the path without it (the
//   Johnson-Cook stress is incremental, so a pressure left in it would stay;
//   the elastic material reports its point energies as its elastic energy,
//   so heat left in them would never be released), and the part's internal
//   energy differs from that path's by the work of -q over the volumetric
//   increments, each step's half of its start (q_old, in the volume before
//   the step) and of its end (q_new), which is positive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "database/work_arrays.h"
#include "elements/bulk_viscosity.h"
#include "material_point_driver.h"
#include "state/run_control.h"

namespace default_bulk_viscosity {

using material_driver::Material;
using material_driver::PointDriver;
using material_driver::Row;

constexpr double rho = 7850.0, young = 2e11, poisson = 0.3;
constexpr double shear = young / 2.6, bulk = young / 1.2;
constexpr double size = 0.01;  // the point's volume is size^3 at the start
constexpr double dt = 1e-7;

Material steel() {
  Material m;
  m.type = 2;
  m.prm.assign(100, 0.0);
  const std::pair<int, double> values[] = {{1, rho},     {2, young}, {3, poisson}, {7, 1e12},
                                           {8, 500e6},   {9, 1.0},   {12, 300.0},  {13, 1300.0},
                                           {14, 1.0},    {16, 0.9},  {42, shear},  {43, shear},
                                           {44, bulk}};
  for (const auto& [k, v] : values) m.prm[static_cast<size_t>(k - 1)] = v;
  m.element_size = size;
  return m;
}

// The trace of the point's strain increment and its volumes, as the last
// step left them.
double increment_trace() {
  const double* d = ra + ip_tetl_deps;
  return d[0] + d[1] + d[2];
}
double point_volume() { return ra[ip_tetl_volume]; }
double part_energy() { return ra[ip_part_rdata + 11]; }

class DefaultBulkViscosity : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override {
    clear();
    step_clock.time = 0.0;
    step_clock.step = 0.0;
  }
  static void clear() { bulk_viscosity_pressure.clear(); }
};

TEST_F(DefaultBulkViscosity, ClosedFormInCompressionNoneInExpansionOrAtTimeZero) {
  struct Case {
    const char* name;
    double stretch;  // of each axis, in one step
    bool at_time_zero;
    bool viscous;
  };
  const Case cases[] = {
      {"compression", 1.0 - 2e-4, false, true},
      {"strong compression", 1.0 - 5e-3, false, true},
      {"expansion", 1.0 + 2e-4, false, false},
      {"compression at time 0", 1.0 - 2e-4, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    PointDriver driver(steel());
    driver.step(material_driver::hydrostatic(c.stretch), material_driver::identity, dt);
    if (c.at_time_zero) step_clock.time = 0.0;
    family_bulk_viscosity(1);
    const double* q = bulk_viscosity_pressures(1);
    ASSERT_NE(q, nullptr);
    if (!c.viscous) {
      EXPECT_EQ(q[0], 0.0);
      continue;
    }
    const double v = point_volume(), r = increment_trace() / dt;
    ASSERT_LT(r, 0.0);
    const double l = std::cbrt(v);
    const double wave = std::sqrt((1.333333 * shear + bulk) / rho);
    const double coefficient = rho * l * (0.06 * wave + 1.5 * l * std::fabs(r));
    EXPECT_NEAR(q[0], coefficient * std::fabs(r), 1e-12 * coefficient * std::fabs(r));
    std::printf("%s: q = %.6g Pa (%.3g of the elastic pressure increment)\n", c.name, q[0],
                q[0] / std::fabs(bulk * increment_trace()));
  }
}

TEST_F(DefaultBulkViscosity, LeavesThePointsStressAndEnergyAndBooksItsWorkInThePart) {
  // Forty steps in, twenty back out, at 2e-5 per axis and step.
  std::vector<double> stretches;
  for (int n = 1; n <= 40; ++n) stretches.push_back(1.0 - 2e-5 * n);
  for (int n = 39; n >= 20; --n) stretches.push_back(1.0 - 2e-5 * n);

  struct Path {
    std::vector<Row> rows;
    double part_energy = 0.0;
    double viscous_work = 0.0;  // the work of -q over the increments
  };
  auto run = [&](bool with_viscosity) {
    clear();
    Path path;
    PointDriver driver(steel());
    double q_old = 0.0;
    for (double s : stretches) {
      path.rows.push_back(driver.step(material_driver::hydrostatic(s), material_driver::identity, dt));
      if (!with_viscosity) continue;
      family_bulk_viscosity(1);
      const double q_new = bulk_viscosity_pressures(1)[0];
      // Hydrostatic: tr(deps . deps) = tr^2 / 3; the rates of deformation
      // of the step's ends are deps +- deps . deps / 2, its start's volume
      // V exp(-tr).
      const double t = increment_trace(), v = point_volume(), square = t * t / 3.0;
      path.viscous_work += -0.5 * (q_old * (t + 0.5 * square) * v * std::exp(-t) + q_new * (t - 0.5 * square) * v);
      q_old = q_new;
    }
    path.rows.push_back(driver.state());
    path.part_energy = part_energy();
    return path;
  };
  const Path damped = run(true);
  const Path plain = run(false);

  ASSERT_EQ(damped.rows.size(), plain.rows.size());
  for (size_t i = 0; i < plain.rows.size(); ++i) {
    for (size_t k = 0; k < 6; ++k)
      ASSERT_EQ(damped.rows[i].corotational_stress[k], plain.rows[i].corotational_stress[k])
          << "row " << i << " component " << k;
    ASSERT_EQ(damped.rows[i].energy, plain.rows[i].energy) << "row " << i;
  }
  EXPECT_GT(damped.viscous_work, 0.0);
  const double part_extra = damped.part_energy - plain.part_energy;
  EXPECT_NEAR(part_extra, damped.viscous_work, 1e-9 * plain.part_energy + 1e-9 * damped.viscous_work);
  std::printf("viscous work %.6g J against elastic work %.6g J\n", damped.viscous_work, plain.part_energy);
}

}  // namespace default_bulk_viscosity
