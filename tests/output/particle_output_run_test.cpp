// Particle output through the program: still air in a closed box (1.2
// kg/m3, 2,000 particles) with a following sensor at its centre and a
// sensor on a corner, and the particle fields of its result states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "output/result_mesh_section.h"
#include "output/result_particle_blocks.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

constexpr double air_density = 1.2;
constexpr double box_volume = 0.2 * 0.2 * 0.1;
constexpr double atmosphere = 101300.0;

// The values of one particle block of a state: a scalar block (1051) by
// its name, or the velocity block (1052), three values a particle.
struct ParticleBlocks {
  std::vector<float> pressure, burn, velocity;
};

ParticleBlocks particle_blocks(const std::string& main_path, int32_t state) {
  const StoredResultFile main = read_result_file(main_path, true);
  const StoredResultFile file = read_result_file(make_state_file_name(main_path, state), false, main.header.flags);
  ParticleBlocks out;
  for (const StoredBlock& block : file.blocks) {
    const byte_vector& b = block.body;
    const int32_t kind = body_int32(b, 0);
    if (kind == block_domain_scalar) {
      const uint64_t name_at = 20, values_at = name_at + result_name_width;
      const std::string name(reinterpret_cast<const char*>(b.data() + name_at));
      std::vector<float>* to = name == "Pressure" ? &out.pressure : name == "Burn fraction" ? &out.burn : nullptr;
      if (to == nullptr) continue;
      for (uint64_t at = values_at; at + 4 <= b.size(); at += 4) to->push_back(body_float(b, at));
    } else if (kind == block_domain_vector && body_int32(b, 16) == particle_velocities) {
      for (uint64_t at = 20; at + 4 <= b.size(); at += 4) out.velocity.push_back(body_float(b, at));
    }
  }
  return out;
}

TEST_F(PassiveKestovaRun, StillAirIsSensedAndItsParticleFieldsAreStored) {
  copy_deck("air_sensors.k", "particles");
  copy_deck("cube.inc", "particles");
  const RunResult r = run({"i=air_sensors.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The ideal-gas pressure (gamma - 1) E / V of the particles' energy
  // (energy.out: internal plus kinetic; gamma = 1.4); the particle model's
  // dense-gas factor of the air's co-volume 0.03 (1.0886) brings it to one
  // atmosphere.
  const auto energy = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_FALSE(energy.empty());
  const double air_pressure = 0.4 * (energy[0][17] + energy[0][18]) / box_volume;
  EXPECT_NEAR(air_pressure * 1.0886, atmosphere, 0.05 * atmosphere);

  // Sensor rows: time, ID, position, mean velocity, four densities, the
  // gas pressure less one atmosphere, the particle count; the two sensors
  // in turn at every history time.
  const auto rows = kestova_run::number_rows(read(folder_ / "particle_sensor.out"));
  ASSERT_GE(rows.size(), 16u);
  double density[2] = {}, pressure = 0.0;
  for (size_t k = 0; k < rows.size(); ++k) {
    const auto& row = rows[k];
    ASSERT_EQ(row.size(), 14u) << "row " << k;
    ASSERT_EQ(row[1], static_cast<double>(k % 2 + 1)) << "row " << k;
    EXPECT_EQ(row[9] + row[10] + row[11], 0.0) << "air only";
    EXPECT_GE(row[13], 10.0) << "row " << k;
    density[k % 2] += row[8];
    if (k % 2 == 0) pressure += row[12] + atmosphere;
  }
  const double per_sensor = static_cast<double>(rows.size() / 2);
  // Both sample the air's density: the corner sensor over an eighth of its
  // sphere.
  EXPECT_NEAR(density[0] / per_sensor, air_density, 0.05 * air_density) << "centre";
  EXPECT_NEAR(density[1] / per_sensor, air_density, 0.05 * air_density) << "corner";
  // The centre sensor's 135 particles: their thermal energy scatters by
  // about 7 %.
  EXPECT_NEAR(pressure / per_sensor, air_pressure, 0.2 * air_pressure) << "centre";
  // The corner sensor stays; the centre one follows the flow (slowly).
  EXPECT_EQ(rows.back()[2] + rows.back()[3] + rows.back()[4], 0.0);
  EXPECT_NE(rows[rows.size() - 2][2], 0.1);
  EXPECT_NEAR(rows[rows.size() - 2][2], 0.1, 1e-3);

  // The SPH sensor has no SPH-type particle to follow: a file without rows.
  EXPECT_NE(read(folder_ / "sph_sensor.out").find("|  sig_eff   |"), std::string::npos);
  EXPECT_TRUE(kestova_run::number_rows(read(folder_ / "sph_sensor.out")).empty());

  // "particle_contact.out": no contact part, a zero total row per time.
  const auto contact = kestova_run::number_rows(read(folder_ / "particle_contact.out"));
  ASSERT_EQ(contact.size(), rows.size() / 2);
  for (const auto& row : contact) {
    ASSERT_EQ(row.size(), 18u);
    EXPECT_EQ(row[1], 0.0);
  }

  // The result states: the air's pressure at every particle, its burned
  // fraction 0, and an output velocity (the bucket means) well below the
  // thermal speed of the particles.
  const std::string main = (folder_ / "kestova.kes").string();
  for (int32_t state = 0; state < 2; ++state) {
    const ParticleBlocks b = particle_blocks(main, state);
    ASSERT_EQ(b.pressure.size(), 2000u) << "state " << state;
    ASSERT_EQ(b.burn.size(), 2000u);
    ASSERT_EQ(b.velocity.size(), 6000u);
    double mean = 0.0, speed = 0.0;
    for (float p : b.pressure) mean += p / 2000.0;
    for (float f : b.burn) EXPECT_EQ(f, 0.0f);
    for (size_t k = 0; k < 2000; ++k)
      speed = std::max(speed, std::hypot(double{b.velocity[3 * k]}, double{b.velocity[3 * k + 1]}, double{b.velocity[3 * k + 2]}));
    EXPECT_GT(mean, air_pressure) << "state " << state;
    EXPECT_LT(mean, 1.12 * air_pressure) << "state " << state;
    EXPECT_GT(speed, 0.0);
    EXPECT_LT(speed, 100.0) << "state " << state;
  }
}

TEST_F(PassiveKestovaRun, ParticleSensorRowsAreTheSameOnAnyThreadCount) {
  // 10,000 particles: the sensors sum over three blocks of particles.
  copy_deck("air_sensors.k", "particles");
  copy_deck("cube.inc", "particles");
  std::string deck = read(folder_ / "air_sensors.k");
  const std::string count = "    0,    0, 2000\n";
  ASSERT_NE(deck.find(count), std::string::npos);
  write("air_sensors.k", deck.replace(deck.find(count), count.size(), "    0,    0, 10000\n"));
  expect_same_histories_on_thread_counts("air_sensors.k", {"particle_sensor.out", "energy.out"}, 5, 4);
}

}  // namespace
