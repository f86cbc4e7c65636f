// A free-air charge by particle count (free_air_z2.k): the peak overpressure
// and the positive-phase impulse that still sensors read at 1 m and 2 m from
// a 1 kg TNT sphere, against the side-on pulse of the air-blast model. The
// figures of the user documentation come from this test; it takes some
// minutes a count, so it runs by hand only:
//   test_particles --gtest_also_run_disabled_tests --gtest_filter=FreeAirRun.*
// KESTOVA_FREE_AIR_COUNTS (counts separated by commas) replaces the counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "loads/air_blast_pressure.h"
#include "numerics/unit_systems.h"
#include "run/kestova_run.h"
#include "state/run_control.h"

namespace free_air_run {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;
using kestova_run::number_rows;
using kestova_run::replaced_once;

// particle_sensor.out: time, sensor ID, ..., the gas pressure less one
// atmosphere, the count of particles in the sensor.
constexpr size_t time_column = 0, id_column = 1, pressure_column = 12;

// A still sensor's reading against the model at its distance.
struct SensorFigures {
  double peak = 0.0, impulse = 0.0;              // read (Pa, Pa s)
  double model_peak = 0.0, model_impulse = 0.0;  // the model's side-on pulse
  double peak_ratio() const { return peak / model_peak; }
  double impulse_ratio() const { return impulse / model_impulse; }
};

// The peak of the rows and the positive-phase impulse: the largest running
// integral of the overpressure (it grows through the positive phase and
// falls in the negative one).
SensorFigures read_sensor(const std::vector<std::vector<double>>& rows, int id) {
  SensorFigures s;
  double running = 0.0, t0 = 0.0, p0 = 0.0;
  bool first = true;
  for (const auto& row : rows) {
    if (row[id_column] != id) continue;
    const double t = row[time_column], p = row[pressure_column];
    if (!first) running += 0.5 * (p + p0) * (t - t0);
    first = false;
    t0 = t;
    p0 = p;
    s.peak = std::max(s.peak, p);
    s.impulse = std::max(s.impulse, running);
  }
  return s;
}

// The side-on peak and impulse of the model's pulse for w kg at r m (the
// pulse's shape is that of the reflected one scaled by the peaks' ratio).
void add_model(SensorFigures& s, double w, double r) {
  double saved[quantity_code_count + 1];
  std::copy(std::begin(current_unit_factors), std::end(current_unit_factors), saved);
  for (double& f : current_unit_factors) f = 1.0;
  const BlastPeaks p = blast_peaks(w, r);
  s.model_peak = p.side_on;
  s.model_impulse = p.impulse * p.side_on / p.reflected;
  std::copy(std::begin(saved), std::end(saved), std::begin(current_unit_factors));
}

class FreeAirRun : public PassiveKestovaRun {};

TEST_F(FreeAirRun, DISABLED_PeakAndImpulseByParticleCount) {
  std::vector<int> counts = {25000, 100000, 400000};
  if (const char* given = std::getenv("KESTOVA_FREE_AIR_COUNTS")) {
    counts.clear();
    std::stringstream list(given);
    for (std::string item; std::getline(list, item, ',');) counts.push_back(std::stoi(item));
  }
  const std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "particles" / "free_air_z2.k");
  std::printf("particles | Z = 1: peak / model, impulse / model | Z = 2: peak / model, impulse / model\n");
  for (int count : counts) {
    SCOPED_TRACE(count);
    const std::string name = "free_air_" + std::to_string(count);
    write(name + ".k", replaced_once(deck, "count = 100000", "count = " + std::to_string(count)));
    const RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    static const std::regex charge_mass(R"(Sub-domain type +High explosive[\s\S]*?\n  Mass +([0-9.eE+-]+))");
    std::smatch m;
    const std::string info = read(folder_ / name / "kestova.info");
    ASSERT_TRUE(std::regex_search(info, m, charge_mass)) << "no charge in the run report";
    // The deck holds an eighth of the charge.
    const double w = 8.0 * std::stod(m[1]);
    EXPECT_NEAR(w, 1.0, 0.05);
    const auto rows = number_rows(read(folder_ / name / "particle_sensor.out"));
    ASSERT_GT(rows.size(), 2u * 300u) << "both sensors through the positive phase at 2 m";
    SensorFigures near = read_sensor(rows, 1), far = read_sensor(rows, 2);
    add_model(near, w, 1.0);
    add_model(far, w, 2.0);
    std::printf("%9d | %.2f, %.2f | %.2f, %.2f\n", count, near.peak_ratio(), near.impulse_ratio(),
                far.peak_ratio(), far.impulse_ratio());
    // The particles carry the blast's impulse at 2 m within the scatter of
    // the fits (some 20 %) and a sensor's sampling; the peak is spread over
    // the particles' spacing and stays below the model's.
    if (count >= 100000) {
      EXPECT_NEAR(far.impulse_ratio(), 1.0, 0.4);
    }
    EXPECT_GT(far.peak_ratio(), 0.15);
    EXPECT_LT(far.peak_ratio(), 1.2);
  }
}

}  // namespace free_air_run
