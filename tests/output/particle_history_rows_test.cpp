// Rows of "particle_contact.out", "particle_sensor.out" and
// "sph_sensor.out" on arrays of their own, compared with rows written out
// by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/output_sensors.h"
#include "output/particle_history_rows.h"

namespace {

TEST(ParticleContactRows, PartRowsAndTheTotalRow) {
  // Three parts: the first takes no part in the contact, the third has a
  // tiny impulse (a three-digit exponent) and a negative penetration.
  const int32_t plist[3] = {0, 7, 12};
  std::vector<double> ascii(60, 0.0);
  double* a7 = &ascii[20];
  double* a12 = &ascii[40];
  a7[0] = 1.0, a7[1] = 2.0, a7[2] = 3.0;  // air
  a7[3] = 0.5;                            // high explosive
  a7[8] = -4.0;                           // soil
  a7[13] = 2.5e-3;
  a12[0] = -1e-120;
  a12[13] = -1.0;
  const std::vector<std::string> rows = particle_contact_rows(1.5e-4, plist, ascii.data(), 3);
  const std::string zero = "  0.00000E+00";
  const std::string head7 = " 0.150000E-03         7";
  const std::string tail7 = "  0.15000E+01  0.20000E+01 -0.10000E+01"  // total
                            "  0.10000E+01  0.20000E+01  0.30000E+01"  // air
                            "  0.50000E+00" + zero + zero +             // high explosive
                            zero + zero + " -0.40000E+01" +             // soil
                            zero + zero + zero +                        // SPH
                            "  0.25000E-02";
  const std::string row12 = " 0.150000E-03        12 -0.10000-119" + zero + zero + " -0.10000-119" + zero + zero +
                            zero + zero + zero + zero + zero + zero + zero + zero + zero + " -0.10000E+01";
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], head7 + tail7);
  EXPECT_EQ(rows[1], row12);
  // The total row: the sums over the listed parts, the largest penetration.
  EXPECT_EQ(rows[2], " 0.150000E-03         0" + tail7);
  for (const std::string& row : rows) EXPECT_EQ(row.size(), 231u);
}

TEST(ParticleContactRows, NoContactPartWritesOnlyAZeroTotalRow) {
  const int32_t plist[2] = {0, 0};
  const std::vector<double> ascii(40, 5.0);
  const std::vector<std::string> rows = particle_contact_rows(0.0, plist, ascii.data(), 2);
  ASSERT_EQ(rows.size(), 1u);
  std::string expected = " 0.000000E+00         0";
  for (int k = 0; k < 16; ++k) expected += "  0.00000E+00";
  EXPECT_EQ(rows[0], expected);
}

// A unit domain box with particles of the four kinds and sensor records.
struct SensorFixture {
  std::vector<float> coord, velo, mass, pres, stress, hist;
  std::vector<int32_t> leak, idata;
  std::vector<double> rdata;
  ParticleSensorData d;

  SensorFixture(int32_t air, int32_t soil, int32_t sph, int32_t sensors) {
    d.count[1] = air;
    d.count[3] = soil;
    d.count[4] = sph;
    const size_t n = static_cast<size_t>(d.total());
    coord.assign(4 * n, 0.0f);
    velo.assign(4 * n, 0.0f);
    mass.assign(n, 1e-3f);
    pres.assign(n, 0.0f);
    stress.assign(6 * static_cast<size_t>(sph), 0.0f);
    hist.assign(10 * static_cast<size_t>(sph), 0.0f);
    leak.assign(n, 0);
    idata.assign(20 * static_cast<size_t>(sensors), 0);
    rdata.assign(50 * static_cast<size_t>(sensors), 0.0);
    const double box[6] = {0, 0, 0, 1, 1, 1};
    for (int k = 0; k < 6; ++k) d.box[k] = box[k];
    d.coord = coord.data();
    d.velo = velo.data();
    d.mass = mass.data();
    d.leak = leak.data();
    d.pres = pres.data();
    d.stress = stress.data();
    d.hist = hist.data();
  }
  ParticleSensorRecords records() {
    return {static_cast<int32_t>(idata.size() / 20), idata.data(), rdata.data()};
  }
  void sensor(int32_t j, int32_t id, int32_t kind, double x, double y, double z, double r, int32_t follow) {
    int32_t* i = &idata[20 * static_cast<size_t>(j - 1)];
    double* p = &rdata[50 * static_cast<size_t>(j - 1)];
    i[0] = id;
    i[18] = follow;
    i[19] = kind;
    p[0] = x, p[1] = y, p[2] = z, p[3] = r;
  }
  void particle(int32_t k, double x, double y, double z, double r, double vx, double vy, double vz) {
    float* p = &coord[4 * static_cast<size_t>(k - 1)];
    float* v = &velo[4 * static_cast<size_t>(k - 1)];
    p[0] = static_cast<float>(x), p[1] = static_cast<float>(y), p[2] = static_cast<float>(z);
    p[3] = static_cast<float>(r);
    v[0] = static_cast<float>(vx), v[1] = static_cast<float>(vy), v[2] = static_cast<float>(vz);
  }
  std::vector<std::string> particle_rows(int32_t mode, double time, double step) {
    std::vector<std::string> rows, sph;
    particle_sensor_pass(d, records(), mode, time, step, &rows, &sph);
    return rows;
  }
};

TEST(ParticleSensorRows, ACornerSensorSamplesAnEighthOfItsSphere) {
  // Ten air particles of 1 g inside a sphere of 0.2 at the box corner,
  // moving at 10 +- 300 m/s along x: V = (4 pi / 3) 0.2^3 / 8, density
  // 0.01 / V, thermal energy 450 J, p = (2/3) 450 / V = 71,620 Pa times
  // the dense-gas factor of ten small spheres (1 + 2.4e-5: taken below one
  // atmosphere too), reported less the atmosphere.
  SensorFixture f(12, 0, 0, 1);
  f.sensor(1, 1, sensor_kind_particle, 0.0, 0.0, 0.0, 0.2, 0);
  for (int32_t k = 1; k <= 10; ++k) f.particle(k, 0.04 + 0.01 * k, 0.05, 0.05, 1e-3, k % 2 == 0 ? 310.0 : -290.0, 0, 0);
  f.particle(11, 0.2, 0.0, 0.0, 1e-3, 5.0, 0, 0);  // on the sphere: not counted
  f.particle(12, 0.05, 0.05, 0.05, 1e-3, 5.0, 0, 0);
  f.leak[11] = 1;  // an empty slot
  const std::vector<std::string> rows = f.particle_rows(1, 2e-3, 1e-6);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0],
            " 0.200000E-02         1  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+02  0.00000E+00"
            "  0.00000E+00  0.23873E+01  0.00000E+00  0.00000E+00  0.00000E+00 -0.29679E+05        10");
  EXPECT_EQ(rows[0].size(), 176u);
}

TEST(ParticleSensorRows, AFollowingSensorMovesWithTenParticlesNotNine) {
  SensorFixture f(10, 0, 0, 2);
  f.sensor(1, 5, sensor_kind_particle, 0.5, 0.5, 0.5, 0.1, 1);
  f.sensor(2, 6, sensor_kind_particle, 0.2, 0.2, 0.2, 0.1, 0);  // not following
  for (int32_t k = 1; k <= 10; ++k) f.particle(k, 0.45 + 0.01 * k, 0.5, 0.5, 1e-3, 4.0, -2.0, 0.0);
  f.leak[9] = 1;  // nine particles inside
  EXPECT_TRUE(f.particle_rows(2, 1e-3, 1e-3).empty()) << "no row between output times";
  EXPECT_EQ(f.rdata[0], 0.5);
  EXPECT_EQ(f.rdata[1], 0.5);
  f.leak[9] = 0;  // ten
  f.particle_rows(2, 2e-3, 1e-3);
  EXPECT_NEAR(f.rdata[0], 0.504, 1e-9);
  EXPECT_NEAR(f.rdata[1], 0.498, 1e-9);
  EXPECT_EQ(f.rdata[2], 0.5);
  EXPECT_EQ(f.rdata[50], 0.2) << "the other sensor stays";
}

TEST(ParticleSensorRows, SoilFillingTheSphereLeavesNoGasPressure) {
  // A grain larger than the sphere: the free volume is negative; the gas
  // pressure is 0, reported less one atmosphere (the domain has air).
  SensorFixture f(2, 1, 0, 1);
  f.sensor(1, 3, sensor_kind_particle, 0.5, 0.5, 0.5, 0.1, 0);
  f.particle(1, 0.5, 0.52, 0.5, 1e-3, 300.0, 0, 0);
  f.particle(2, 0.5, 0.48, 0.5, 1e-3, -300.0, 0, 0);
  f.particle(3, 0.5, 0.5, 0.5, 0.2, 0.0, 0, 0);
  const std::vector<std::string> rows = f.particle_rows(1, 0.0, 1e-6);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(153, 13), " -0.10130E+06");
}

TEST(ParticleSensorRows, AnSphSensorFollowsItsNearestParticle) {
  // Air particle 1, SPH-type particles 2 and 3 (SPH numbers 1 and 2); the
  // sensor picks the nearer, the second, at time 0 and reads its pressure
  // by global number.
  SensorFixture f(1, 0, 2, 1);
  f.sensor(1, 9, sensor_kind_sph, 0.5, 0.5, 0.5, 0.0, 0);
  f.particle(1, 0.5, 0.5, 0.5, 1e-3, 0, 0, 0);
  f.particle(2, 0.3, 0.5, 0.5, 1e-3, 0, 0, 0);
  f.particle(3, 0.5, 0.5, 0.625, 1e-3, 0.0, 2.0, 0.0);
  f.stress[6] = 100.0f;  // s11 of SPH particle 2
  f.pres[2] = 5e5f;      // global particle 3
  f.pres[1] = 7.0f;      // global particle 2
  f.hist[1] = 0.02f;
  std::vector<std::string> none, rows;
  particle_sensor_pass(f.d, f.records(), 1, 0.0, 1e-6, &none, &rows);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(f.idata[2], 2);
  const std::string zero = "  0.00000E+00";
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], " 0.000000E+00         9  0.50000E+00  0.50000E+00  0.62500E+00" + zero + zero + zero + zero +
                         "  0.20000E+01" + zero + "  0.12247E+03  0.50000E+06  0.20000E-01");
  EXPECT_EQ(rows[0].size(), 179u);
  // Later: the displacement from where it was picked; no new choice.
  f.particle(3, 0.5, 0.5625, 0.625, 1e-3, 0.0, 2.0, 0.0);
  f.particle(2, 0.5, 0.5, 0.5, 1e-3, 0, 0, 0);
  rows.clear();
  particle_sensor_pass(f.d, f.records(), 1, 0.03125, 1e-6, &none, &rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(23, 78), "  0.50000E+00  0.56250E+00  0.62500E+00" + zero + "  0.62500E-01" + zero);
  // Its slot emptied: no row.
  f.leak[2] = 1;
  rows.clear();
  particle_sensor_pass(f.d, f.records(), 1, 0.0625, 1e-6, &none, &rows);
  EXPECT_TRUE(rows.empty());
}

}  // namespace
