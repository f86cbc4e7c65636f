// Gas impacts of the binning pass on fixed flat faces: the reflection
// between elastic and fully inelastic set by the gas behind the particle,
// the impulse booked on the face, the part and the export face, the energy
// and momentum of the impacting particles, the search budget, the first
// pass of a run, and the second impact at an edge.
#include "particles/particle_binning.h"

#include "face_model_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace binning_test {

int32_t part_three(int32_t, int32_t) { return 3; }

constexpr double step = 1.0e-3;

// Up to three quadrilateral faces (type 2, nodes 4 f - 3 .. 4 f), all in
// one bucket of a face grid over [-1, 3] x [-1, 3] x [-1, 1]; the cell grid
// of the particles is one cell over the same box. Particles: n_air air,
// then n_he high explosive; each given a previous position of x - v dt.
struct BinningFixture {
  // Model.
  std::vector<int32_t> face1, face4{1}, face5{0}, face_ext, face2, face3;  // face4: one more entry than faces
  std::vector<double> face_area, face_norm, face_center, face_padding;
  std::vector<double> coords, velo, normals, rcon2;
  std::vector<int32_t> icon1{1}, icon2, node_ext, node_free, node_list, face_list;
  std::vector<int32_t> bucket_start{1, 1}, bucket_list;
  std::vector<int32_t> blast_iface;
  std::vector<double> face_imp, part_sums = std::vector<double>(20 * 3, 0.0), blast_rface;
  // Particles.
  int32_t n_air = 0, n_he = 0;
  std::vector<float> coord, pvelo, mass, eint, tdet, old_coord, search;
  std::vector<int32_t> leak, near_faces, cell_start = std::vector<int32_t>(2, 0), cell_list;
  std::array<int32_t, 51> idata{};
  std::array<float, 101> rdata{};

  // A flat quad with corners a, b, c, d (counter-clockwise seen from the
  // side its normal points to).
  void add_face(std::array<std::array<double, 3>, 4> corners) {
    const int32_t f = static_cast<int32_t>(face_ext.size()) + 1;
    const int32_t first = static_cast<int32_t>(coords.size() / 3) + 1;
    double n[3], u[3], w[3], centre[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
      u[c] = corners[2][c] - corners[0][c];
      w[c] = corners[3][c] - corners[1][c];
    }
    n[0] = u[1] * w[2] - u[2] * w[1];
    n[1] = u[2] * w[0] - u[0] * w[2];
    n[2] = u[0] * w[1] - u[1] * w[0];
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) {
        coords.push_back(corners[k][c]);
        velo.push_back(0.0);
        normals.push_back(n[c] / length);
        centre[c] += 0.25 * corners[k][c];
      }
    for (int k = 0; k < 4; ++k) {
      face1.push_back(first + k);
      icon2.push_back(first + k);
      rcon2.push_back(1.0);
      icon1.push_back(static_cast<int32_t>(icon2.size()) + 1);
      node_ext.push_back(1);
      node_free.push_back(0);
      node_list.push_back(first + k);
    }
    face1.push_back(2);
    face1.push_back(0);
    face4.push_back(1);
    face_ext.push_back(1);
    face2.push_back(f);
    face3.push_back(1);
    face3.push_back(1);
    face_area.push_back(0.5 * length);
    for (int c = 0; c < 3; ++c) {
      face_norm.push_back(n[c] / length);
      face_center.push_back(centre[c]);
    }
    face_padding.push_back(0.0);
    face_list.push_back(f);
    // One bucket: positions in decreasing order, as the grid lists them.
    bucket_list.insert(bucket_list.begin(), f);
    bucket_start[1] = static_cast<int32_t>(bucket_list.size()) + 1;
    blast_iface.push_back(1);
    for (int k = 0; k < 10; ++k) blast_rface.push_back(0.0);
    for (int k = 0; k < 6; ++k) face_imp.push_back(0.0);
  }

  // The floor z = 0 over [0, 2] x [0, 2], normal +z.
  void add_floor() { add_face({{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}}); }

  // Particle p (1-based, air first) at x moving at v.
  void set_particles(int32_t air, int32_t he) {
    n_air = air;
    n_he = he;
    const int32_t n = air + he;
    coord.assign(8 * static_cast<size_t>(n), 0.0f);
    pvelo.assign(8 * static_cast<size_t>(n), 0.0f);
    mass.assign(static_cast<size_t>(n), 0.5f);
    eint.assign(static_cast<size_t>(n), 2.0f);
    tdet.assign(static_cast<size_t>(n), 0.0f);
    old_coord.assign(3 * static_cast<size_t>(n), 0.0f);
    search.assign(static_cast<size_t>(n), 0.0f);
    leak.assign(static_cast<size_t>(n), 0);
    near_faces.assign(particle_near_face_slots * static_cast<size_t>(n), 0);
    cell_list.assign(static_cast<size_t>(n), 0);
  }
  void place(int32_t p, std::array<double, 3> x, std::array<double, 3> v) {
    for (int c = 0; c < 3; ++c) {
      coord[4 * static_cast<size_t>(p - 1) + c] = static_cast<float>(x[c]);
      pvelo[4 * static_cast<size_t>(p - 1) + c] = static_cast<float>(v[c]);
      old_coord[3 * static_cast<size_t>(p - 1) + c] = static_cast<float>(x[c] - v[c] * step);
    }
  }
  // The particle's previous binning saw face f in front of it.
  void was_near(int32_t p, int32_t f) {
    int32_t* list = near_faces.data() + particle_near_face_slots * static_cast<size_t>(p - 1);
    int32_t k = 0;
    while (list[k] != 0) ++k;
    list[k] = f;
  }

  GasBinningView view() {
    GasBinningView b;
    ParticleArrays& a = b.particles;
    a.count[1] = n_air;
    a.count[2] = n_he;
    a.coord = coord.data();
    a.velo = pvelo.data();
    a.mass = mass.data();
    a.eint = eint.data();
    a.leak = leak.data();
    a.tdet = tdet.data();
    b.old_coord = old_coord.data();
    b.search = search.data();
    b.near_faces = near_faces.data();
    b.cell_start = cell_start.data();
    b.cell_list = cell_list.data();
    idata[10] = idata[11] = idata[12] = 1;
    idata[13] = idata[14] = idata[15] = 1;
    const float box[6] = {-1, -1, -1, 3, 3, 1};
    for (int c = 0; c < 6; ++c) rdata[51 + c] = rdata[71 + c] = box[c];
    rdata[26] = 1e20f;
    b.idata = idata.data();
    b.rdata = rdata.data();
    b.face_list = face_list.data();
    b.face_count = static_cast<int32_t>(face_list.size());
    b.node_list = node_list.data();
    b.node_count = static_cast<int32_t>(node_list.size());
    b.bucket_start = bucket_start.data();
    b.bucket_list = bucket_list.data();
    b.model = face_model_view(*this, step, part_three);
    b.face_center = face_center.data();
    b.face_padding = face_padding.data();
    b.node_ext = node_ext.data();
    b.node_free = node_free.data();
    b.face_imp = face_imp.data();
    b.part_sums = part_sums.data();
    b.blast_iface = blast_iface.data();
    b.blast_rface = blast_rface.data();
    b.sim_time = 1.0e-2;
    b.previous_time_step = step;
    b.time_step = step;
    return b;
  }

  const float* x(int32_t p) const { return coord.data() + 4 * static_cast<size_t>(p - 1); }
  const float* v(int32_t p) const { return pvelo.data() + 4 * static_cast<size_t>(p - 1); }
  double energy(int32_t p) const {
    const float* u = v(p);
    return eint[static_cast<size_t>(p - 1)] +
           0.5 * mass[static_cast<size_t>(p - 1)] * (double{u[0]} * u[0] + double{u[1]} * u[1] + double{u[2]} * u[2]);
  }
  double momentum(int32_t p, int c) const { return double{mass[static_cast<size_t>(p - 1)]} * v(p)[c]; }
};

TEST(GasImpactCoefficient, ElasticToFullyInelastic) {
  EXPECT_EQ(gas_impact_coefficient(-2.0, 0.0), -2.0);
  EXPECT_EQ(gas_impact_coefficient(-2.0, 3.0), -2.0);
  EXPECT_EQ(gas_impact_coefficient(-2.0, -2.0), -1.0);
  EXPECT_EQ(gas_impact_coefficient(-2.0, -5.0), -1.0);
  EXPECT_EQ(gas_impact_coefficient(-2.0, -1.0), -1.5);
}

struct ImpactCase {
  const char* name;
  bool explosive;      // the impacting particle is high explosive
  double behind_vz;    // normal velocity of the gas behind it
  double t;            // expected coefficient, w = -2
};

TEST(GasBinning, AnImpactOnAFixedFlatFace) {
  // A particle 0.001 behind the floor, in its near list, moving at (0.3,
  // 0, -2); one particle of gas 0.01 above it moving at behind_vz. u . n =
  // (-2 + behind_vz) / 2: at rest (>= 0) elastic, moving in at |w| half.
  const ImpactCase cases[] = {
      {"gas behind at rest (u.n = 0): elastic", false, 2.0, -2.0},
      {"gas behind leaving (u.n > 0): elastic", false, 4.0, -2.0},
      {"gas behind moving in at |w|: fully inelastic", false, -2.0, -1.0},
      {"gas behind still: half way", false, 0.0, -1.5},
      {"high explosive, moving in", true, -2.0, -1.0},
  };
  for (const ImpactCase& c : cases) {
    SCOPED_TRACE(c.name);
    BinningFixture fx;
    fx.add_floor();
    // The impacting particle is air 1, or high explosive 2 after air 1.
    const int32_t p = c.explosive ? 2 : 1, other = c.explosive ? 1 : 2;
    fx.set_particles(c.explosive ? 1 : 2, c.explosive ? 1 : 0);
    fx.place(p, {1.0, 1.0, -0.001}, {0.3, 0.0, -2.0});
    fx.place(other, {1.0, 1.0, 0.009}, {0.0, 0.0, c.behind_vz});
    fx.was_near(p, 1);
    const double e0 = fx.energy(p), m = fx.mass[p - 1];
    const double p0[3] = {fx.momentum(p, 0), fx.momentum(p, 1), fx.momentum(p, 2)};
    const GasBinningView b = fx.view();
    EXPECT_EQ(gas_binning_pass(b).impacts, 1);
    // Pushed onto the face, normal velocity reflected: v_z = -2 - 2 t.
    EXPECT_NEAR(fx.x(p)[2], 0.0, 1e-9);
    EXPECT_NEAR(fx.v(p)[2], -2.0 - 2.0 * c.t, 1e-6);
    EXPECT_FLOAT_EQ(fx.v(p)[0], 0.3f);
    // e + m |v|^2 / 2 kept; the heat is 2 m t (w - t).
    EXPECT_NEAR(fx.energy(p), e0, 1e-6 * e0);
    EXPECT_NEAR(fx.eint[p - 1], 2.0 + 2.0 * m * c.t * (-2.0 - c.t), 1e-6);
    // J = 2 m t along n on the face, the part (air 1-3, explosive 4-6),
    // the export face; the impulse equals -(change of m v).
    const double J = 2.0 * m * c.t;
    EXPECT_NEAR(fx.face_imp[4], J, 1e-12);
    EXPECT_EQ(fx.face_imp[0], 0.0);
    EXPECT_EQ(fx.face_imp[2], 0.0);
    const int base = 20 * 2 + (c.explosive ? 3 : 0);
    EXPECT_NEAR(fx.part_sums[base + 2], J, 1e-12);
    EXPECT_EQ(fx.part_sums[20 * 2 + (c.explosive ? 2 : 5)], 0.0);
    EXPECT_EQ(fx.part_sums[20 * 2 + 12], 1.0);
    EXPECT_NEAR(fx.blast_rface[1], -J, 1e-12);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(fx.face_imp[2 * k], -(fx.momentum(p, k) - p0[k]), 1e-6);
    // The other particle, leaving or far from the face, is not touched.
    EXPECT_FLOAT_EQ(fx.v(other)[2], static_cast<float>(c.behind_vz));
    EXPECT_LT(fx.search[p - 1], 0.0f) << "a particle that hit a face searches again at the next pass";
  }
}

TEST(GasBinning, OnAMovingFaceTheGasGainsTheWorkOfTheFace) {
  // The floor moves up at 5 towards a lone particle moving down at 2: w =
  // -7, u . n = -2, t = min(-3.5, -6) = -6; heat 2 m t (w - t) = 6 and
  // kinetic energy 24 (v_z = 10): the particle gains 30 = -J (v_face . n),
  // the work the face does on it (J = 2 m t = -6).
  BinningFixture fx;
  fx.add_floor();
  for (size_t k = 2; k < fx.velo.size(); k += 3) fx.velo[k] = 5.0;
  fx.set_particles(1, 0);
  fx.place(1, {1.0, 1.0, -0.001}, {0.0, 0.0, -2.0});
  fx.was_near(1, 1);
  const double e0 = fx.energy(1);
  const GasBinningResult r = gas_binning_pass(fx.view());
  EXPECT_EQ(r.impacts, 1);
  EXPECT_NEAR(fx.v(1)[2], 10.0, 1e-6);
  EXPECT_NEAR(fx.eint[0], 2.0 + 6.0, 1e-5);
  EXPECT_NEAR(fx.energy(1) - e0, 30.0, 1e-5);
  EXPECT_NEAR(r.energy, 30.0, 1e-9);
  EXPECT_NEAR(fx.face_imp[4], -6.0, 1e-12);
}

TEST(GasBinning, AnImpactKeepsANegativeInternalEnergyItFinds) {
  // A particle that arrives with internal energy below 0 (elastic impact,
  // no heat) keeps it: setting it to 0 would make energy.
  BinningFixture fx;
  fx.add_floor();
  fx.set_particles(2, 0);
  fx.place(1, {1.0, 1.0, -0.001}, {0.0, 0.0, -2.0});
  fx.place(2, {1.0, 1.0, 0.009}, {0.0, 0.0, 2.0});
  fx.was_near(1, 1);
  fx.eint[0] = -0.25f;
  const double e0 = fx.energy(1);
  const GasBinningResult r = gas_binning_pass(fx.view());
  EXPECT_EQ(r.impacts, 1);
  EXPECT_FLOAT_EQ(fx.eint[0], -0.25f);
  EXPECT_NEAR(fx.energy(1), e0, 1e-6);
  EXPECT_NEAR(r.energy, 0.0, 1e-9);
}

TEST(GasBinning, TheSpeedLimitKeepsTheEnergyAndNothingRunsAfterTheEndTime) {
  // Limit 9 on |v|^2: a particle at speed 5 slows to 3, its internal
  // energy takes m (25 - 9) / 2 = 4; after the domain's end time nothing
  // changes, not even the speed.
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "after the end time" : "before the end time");
    BinningFixture fx;
    fx.add_floor();
    fx.set_particles(1, 0);
    fx.place(1, {1.0, 1.0, 0.5}, {3.0, 0.0, -4.0});
    GasBinningView b = fx.view();
    fx.rdata[62] = 9.0f;
    if (ended) fx.rdata[26] = 1.0e-3f;
    const double e0 = fx.energy(1);
    gas_binning_pass(b);
    EXPECT_NEAR(fx.v(1)[0], ended ? 3.0 : 1.8, 1e-6);
    EXPECT_NEAR(fx.v(1)[2], ended ? -4.0 : -2.4, 1e-6);
    EXPECT_NEAR(fx.eint[0], ended ? 2.0 : 6.0, 1e-6);
    EXPECT_NEAR(fx.energy(1), e0, 1e-6 * e0);
    EXPECT_EQ(fx.idata[31], ended ? 0 : 1) << "pass counter";
  }
}

TEST(GasBinning, AParticleNotYetDetonatedTakesNoNeighbourAverage) {
  // High explosive whose detonation time lies ahead: u = 0, elastic,
  // although the gas behind moves in.
  BinningFixture fx;
  fx.add_floor();
  fx.set_particles(1, 1);
  fx.place(2, {1.0, 1.0, -0.001}, {0.0, 0.0, -2.0});
  fx.place(1, {1.0, 1.0, 0.009}, {0.0, 0.0, -2.0});
  fx.was_near(2, 1);
  fx.tdet[1] = 1.0f;
  EXPECT_EQ(gas_binning_pass(fx.view()).impacts, 1);
  EXPECT_NEAR(fx.v(2)[2], 2.0, 1e-6);
}

TEST(GasBinning, MomentumOfManyImpactsGoesToTheFace) {
  // A stream of 50 particles at different depths and speeds: the face's
  // impulse equals minus the change of their summed momentum, and nothing
  // moved is not booked.
  BinningFixture fx;
  fx.add_floor();
  fx.set_particles(50, 0);
  for (int32_t p = 1; p <= 50; ++p) {
    fx.place(p, {0.1 + 0.035 * p, 0.2 + 0.03 * p, -0.0001 * (p % 7)}, {0.01 * p, -0.2, -1.0 - 0.05 * p});
    fx.mass[p - 1] = static_cast<float>(0.1 + 0.01 * p);
    fx.was_near(p, 1);
  }
  double before[3] = {0, 0, 0}, after[3] = {0, 0, 0}, energy0 = 0.0, energy1 = 0.0;
  for (int32_t p = 1; p <= 50; ++p) {
    for (int c = 0; c < 3; ++c) before[c] += fx.momentum(p, c);
    energy0 += fx.energy(p);
  }
  const int64_t impacts = gas_binning_pass(fx.view()).impacts;
  EXPECT_EQ(impacts, 43) << "the 7 particles on the face (depth 0) do not hit it";
  for (int32_t p = 1; p <= 50; ++p) {
    for (int c = 0; c < 3; ++c) after[c] += fx.momentum(p, c);
    energy1 += fx.energy(p);
  }
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(fx.face_imp[2 * c], -(after[c] - before[c]), 1e-5 * std::fabs(before[2]));
  EXPECT_LT(fx.face_imp[4], 0.0) << "pushed into the face";
  EXPECT_NEAR(energy1, energy0, 1e-6 * energy0);
  EXPECT_EQ(fx.part_sums[20 * 2 + 12], static_cast<double>(impacts));
}

TEST(GasBinning, TheSearchBudgetSkipsFaceTests) {
  // At z = 0.5 moving down at 1 (dt 1e-3): the face is out of reach, the
  // budget is the smaller of the clearance 0.5 and the swept block's
  // nearest face (0.5), less the travel 1.2 * 0.001. While the budget lasts
  // (beyond the approach 0.001) the faces are not searched: it only shrinks
  // by the travel.
  BinningFixture fx;
  fx.add_floor();
  fx.set_particles(1, 0);
  fx.place(1, {1.0, 1.0, 0.5}, {0.0, 0.0, -1.0});
  gas_binning_pass(fx.view());
  EXPECT_NEAR(fx.search[0], 0.5 - 0.0012, 1e-6);
  for (int k = 1; k <= 3; ++k) {
    fx.coord[2] -= 0.001f;
    gas_binning_pass(fx.view());
    EXPECT_NEAR(fx.search[0], 0.5 - 0.0012 * (k + 1), 1e-5);
  }
  // A particle behind the face, with budget left, is not pushed back.
  BinningFixture behind;
  behind.add_floor();
  behind.set_particles(1, 0);
  behind.place(1, {1.0, 1.0, -0.0005}, {0.0, 0.0, -1.0});
  behind.was_near(1, 1);
  behind.search[0] = 0.5f;
  EXPECT_EQ(gas_binning_pass(behind.view()).impacts, 0);
  EXPECT_NEAR(behind.search[0], 0.5 - 0.0012, 1e-6);
  EXPECT_FLOAT_EQ(behind.v(1)[2], -1.0f);
  // With the budget used up, the same particle hits the face (alone, it
  // is its own gas behind: fully inelastic).
  behind.search[0] = 0.0f;
  behind.was_near(1, 1);  // every pass starts a fresh near list
  EXPECT_EQ(gas_binning_pass(behind.view()).impacts, 1);
  EXPECT_NEAR(behind.v(1)[2], 0.0, 1e-6);
}

// The side of a plate one element thick, [0, 0.02] x [0, 0.2] at z = 0,
// its node normals leaning 84 degrees outwards as the plate's large faces
// give them. A particle 3 mm above it near an edge, moving down at 5 (it
// reaches the face within a step): its budget is at most that distance
// less its travel, so it searches again in the next pass. The distance
// along the node normals is several times the true one there.
TEST(GasBinning, NearANarrowFaceTheBudgetStaysWithinTheTrueDistance) {
  BinningFixture fx;
  fx.add_face({{{0, 0, 0}, {0.02, 0, 0}, {0.02, 0.2, 0}, {0, 0.2, 0}}});
  const double a = std::cos(84.0 * M_PI / 180.0), b = std::sin(84.0 * M_PI / 180.0);
  fx.normals = {-b, 0, a, b, 0, a, b, 0, a, -b, 0, a};
  fx.set_particles(1, 0);
  for (double at : {0.003, 0.01, 0.017}) {
    SCOPED_TRACE("at x = " + std::to_string(at));
    fx.place(1, {at, 0.1, 0.003}, {0.0, 0.0, -5.0});
    fx.search[0] = 0.0f;
    EXPECT_EQ(gas_binning_pass(fx.view()).impacts, 0);
    EXPECT_LE(fx.search[0], 0.003 - 1.2 * 0.005 + 1e-6);
  }
}

TEST(GasBinning, TheFirstPassCatchesWhatCrossedAFaceInTheFirstStep) {
  // A particle 0.001 behind the floor, moving down at 2, with no earlier
  // pass that put the floor in its near list. The first pass of a run has
  // no step before it (the run's placeholder, 1e-20): it reaches as far as
  // the step just made (dt 1e-3), and since no earlier pass could list a
  // face, the particle gets its impact. A later pass keeps the leak test:
  // it takes a particle that crossed the floor since its previous binning
  // (0.001 above it), but not one that already lay behind it there and is
  // slow for the floor's size (4 dt |v| = 0.008 < 2).
  struct Case {
    const char* name;
    int32_t passes_before;
    double previous_step;
    double previous_z;
    int64_t impacts;
  };
  const Case cases[] = {
      {"the first pass", 0, 1.0e-20, 0.001, 1},
      {"a later pass, crossed since the previous one", 1, step, 0.001, 1},
      {"a later pass, behind the floor at the previous one", 1, step, -0.0005, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinningFixture fx;
    fx.add_floor();
    fx.set_particles(1, 0);
    fx.place(1, {1.0, 1.0, -0.001}, {0.0, 0.0, -2.0});
    fx.old_coord[2] = static_cast<float>(c.previous_z);
    GasBinningView b = fx.view();
    fx.idata[31] = c.passes_before;
    b.previous_time_step = c.previous_step;
    EXPECT_EQ(gas_binning_pass(b).impacts, c.impacts);
    if (c.impacts == 0) {
      EXPECT_FLOAT_EQ(fx.x(1)[2], -0.001f) << "passed through";
      continue;
    }
    // Pushed onto the floor; alone, it is its own gas behind: fully
    // inelastic, J = 2 m t = -1 along +z.
    EXPECT_NEAR(fx.x(1)[2], 0.0, 1e-9);
    EXPECT_NEAR(fx.v(1)[2], 0.0, 1e-6);
    EXPECT_NEAR(fx.face_imp[4], -1.0, 1e-9);
  }
}

TEST(GasBinning, ASecondImpactOnlyOnAFaceTurnedAway) {
  // The wall x = 2 (normal -x) is found first and deeper; the particle,
  // pushed out of it, still lies behind the floor, which it then hits as
  // well (n . n1 = 0). Alone, the particle is its own gas behind: both
  // impacts are fully inelastic and take both normal velocities away.
  {
    BinningFixture fx;
    fx.add_floor();
    fx.add_face({{{2, 0, 0}, {2, 0, 2}, {2, 2, 2}, {2, 2, 0}}});
    fx.set_particles(1, 0);
    fx.place(1, {2.0008, 1.0, -0.0004}, {1.0, 0.0, -1.0});
    fx.was_near(1, 1);
    fx.was_near(1, 2);
    EXPECT_EQ(gas_binning_pass(fx.view()).impacts, 2);
    EXPECT_NEAR(fx.v(1)[0], 0.0, 1e-6);
    EXPECT_NEAR(fx.v(1)[2], 0.0, 1e-6);
    EXPECT_NEAR(fx.x(1)[0], 2.0, 1e-6);
    EXPECT_NEAR(fx.x(1)[2], 0.0, 1e-6);
    EXPECT_NEAR(fx.face_imp[6 + 0], 0.5, 1e-9) << "wall pushed along +x";
    EXPECT_NEAR(fx.face_imp[4], -0.5, 1e-9) << "floor pushed along -z";
    EXPECT_EQ(fx.part_sums[20 * 2 + 12], 2.0);
  }
  // A face tilted by 0.3 rad about y (n . n1 = 0.955), deeper (0.00102
  // against 0.001) and the one the particle went in through: from x = 0,
  // just above the floor, where the tilted face lies below it, its path
  // crossed the floor's plane first. After the tilted face's impact (fully
  // inelastic: the gas behind moves in) the particle still lies behind the
  // floor and moves towards it, but that second contact is dropped.
  {
    const double T = std::tan(0.3), cosine = std::cos(0.3);
    const double xp = 0.005, zp = -0.001, deeper = 0.00102;
    const double z0 = deeper / cosine + zp - xp * T;
    BinningFixture fx;
    fx.add_floor();
    fx.add_face({{{0, 0, z0}, {2, 0, z0 + 2 * T}, {2, 2, z0 + 2 * T}, {0, 2, z0}}});
    fx.set_particles(2, 0);
    fx.place(1, {xp, 1.0, zp}, {0.0, 0.0, -1.0});
    fx.old_coord[0] = 0.0f;
    fx.old_coord[2] = 0.0001f;
    fx.place(2, {xp, 1.0, 0.02}, {0.0, 0.0, -3.0});
    fx.was_near(1, 1);
    fx.was_near(1, 2);
    EXPECT_EQ(gas_binning_pass(fx.view()).impacts, 1);
    EXPECT_LT(fx.x(1)[2], 0.0) << "still behind the floor";
    EXPECT_LT(fx.v(1)[2], 0.0) << "and moving towards it";
    EXPECT_EQ(fx.face_imp[4], 0.0) << "no impulse on the floor";
    EXPECT_LT(fx.face_imp[6 + 4], 0.0);
    EXPECT_EQ(fx.part_sums[20 * 2 + 12], 1.0);
  }
}

}  // namespace binning_test
