// The neighbour grid of the SPH fluid: the bounding box of the active
// particles, the cell numbers, the stable sort by cell with the sorted
// copies and the cell tables, and the adaptation of the cell size and the
// tables to the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

class SphFluidGrid : public SphDevice {
 protected:
  // Bounds and grid of a step, as the step's head makes them.
  void fix_grid(SphFluid& m, Particles& p) {
    Step step(p, 1e-5f, 1e-20f);
    m.update_bounds();
    m.prepare_grid(step.param);
  }
  static uint64_t cells_of(const SphGridParams& g) {
    return uint64_t{g.grid_cells[0]} * g.grid_cells[1] * g.grid_cells[2];
  }
};

TEST_F(SphFluidGrid, RandomCloudSortsAsAStableSortByCell) {
  std::mt19937 random(108);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Particles p;
  for (int k = 0; k < 600; ++k) {
    // Removed particles far away, some held by an emitter, the rest active.
    const int32_t state = k % 50 == 7 ? 1 : (k % 40 == 3 ? 2 : 0);
    const float far = state == 1 ? 1.0e6f * (k % 3 == 0 ? -1.0f : 1.0f) : 0.0f;
    p.add(unit(random) + far, unit(random) - far, unit(random) + far * 10.0f, 0.05f, 0, 0, 0, 1, 1000 + k, state);
  }
  SphFluid& m = make(p.create(0.1f));
  fix_grid(m, p);
  const SphGridParams g = m.grid_params();
  // The box is that of the active and held particles' cloud padded by 1.5
  // cells, not stretched by the far removed ones.
  for (int c = 0; c < 3; ++c) {
    EXPECT_GT(m.box_min()[c], -0.16f);
    EXPECT_LT(m.box_max()[c], 1.16f);
  }
  ASSERT_LE(cells_of(g), m.n_cells());
  m.sort_particles();

  const size_t n = p.density.size();
  std::vector<uint32_t> key(n), order(n);
  for (size_t i = 0; i < n; ++i) {
    const float* x = &p.coord[4 * i];
    key[i] = sph_cell_index(static_cast<uint32_t>(sph_cell_coordinate(x[0], g.grid_origin[0], g.cell_size[0])),
                            static_cast<uint32_t>(sph_cell_coordinate(x[1], g.grid_origin[1], g.cell_size[1])),
                            static_cast<uint32_t>(sph_cell_coordinate(x[2], g.grid_origin[2], g.cell_size[2])), g);
  }
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key[a] < key[b]; });
  const SphKernelArrays& a = m.arrays();
  const auto hash = from_device(a.hash, n);
  const auto index = from_device(a.particle_index, n);
  const auto sorted_pos = from_device(a.sorted_pos, n);
  const auto sorted_rho = from_device(a.sorted_rho, n);
  const auto sorted_state = from_device(a.sorted_state, n);
  for (size_t s = 0; s < n; ++s) {
    ASSERT_EQ(index[s], order[s]) << s;
    EXPECT_EQ(hash[s], key[order[s]]);
    EXPECT_EQ(sorted_pos[s].x, p.coord[4 * order[s]]);
    EXPECT_EQ(sorted_pos[s].w, p.coord[4 * order[s] + 3]);
    EXPECT_EQ(sorted_rho[s], p.density[order[s]]);
    EXPECT_EQ(sorted_state[s], static_cast<uint32_t>(p.fail[order[s]]));
  }
  std::vector<uint32_t> start(m.n_cells(), 0), end(m.n_cells(), 0);
  for (size_t s = 0; s < n; ++s) {
    if (s == 0 || key[order[s]] != key[order[s - 1]]) start[key[order[s]]] = static_cast<uint32_t>(s);
    end[key[order[s]]] = static_cast<uint32_t>(s + 1);
  }
  EXPECT_EQ(from_device(a.cell_start, m.n_cells()), start);
  EXPECT_EQ(from_device(a.cell_end, m.n_cells()), end);
}

TEST(SphCellNumbers, ExactBeyondTwoToTheTwentyFourAndSaturated) {
  SphGridParams g{};
  g.grid_cells[0] = 1000;
  g.grid_cells[1] = 1000;
  g.grid_cells[2] = 130;
  struct Case {
    uint32_t x, y, z, index;
    const char* why;
  };
  const Case cases[] = {
      {999, 999, 129, 129999999u, "the last cell of 1.3e8: past 2^24, exact"},
      {5, 7, 17, 17007005u, "z ny just past 2^24"},
      {1000, 1001, 130, 1000u, "coordinates wrap modulo their axis counts"},
      {static_cast<uint32_t>(-1), 0, 0, 295u, "-1 wraps as an unsigned number (2^32 - 1 mod 1000)"},
  };
  for (const Case& c : cases) EXPECT_EQ(sph_cell_index(c.x, c.y, c.z, g), c.index) << c.why;
  EXPECT_EQ(sph_cell_coordinate(3.0e9f, 0.0f, 1.0f), 2147483647) << "far beyond the grid: saturated";
  EXPECT_EQ(sph_cell_coordinate(-3.0e9f, 0.0f, 1.0f), -2147483647 - 1);
  EXPECT_EQ(sph_cell_coordinate(std::nanf(""), 0.0f, 1.0f), 0);
  EXPECT_EQ(sph_cell_coordinate(1.0f, 0.0f, 0.5f), 2) << "a particle on a cell face belongs to the cell above";
  EXPECT_EQ(sph_cell_coordinate(-0.1f, 0.0f, 0.5f), -1);
}

TEST_F(SphFluidGrid, TablesAndCellsAdaptToTheBox) {
  struct Case {
    float x, y, z;  // the far corner of the cloud; the near one is the origin
    int32_t n_cells;
    uint32_t cells_after;
    float cell_after;
    const char* why;
  };
  const Case cases[] = {
      {4, 8, 10, -1, 2002, 1.0f, "automatic, 7 x 11 x 13 = 1001 cells against 1000: 2002 entries, same cells"},
      {4, 8, 9, -1, 1000, 1.0f, "automatic, 7 x 11 x 12 = 924 cells fit the 1000"},
      {17, 17, 17, 1000, 1000, 2.0f, "fixed, 20^3 cells against 1000: cells of twice the edge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Particles p;
    p.add(0, 0, 0, 0.5f);
    p.add(c.x, c.y, c.z, 0.5f);
    for (int k = 2; k < 250; ++k) p.add(0.5f * c.x, 0.5f * c.y, 0.5f * c.z, 0.5f);
    SphFluid& m = make(p.create(1.0f, c.n_cells));
    fix_grid(m, p);
    EXPECT_EQ(m.n_cells(), c.cells_after);
    EXPECT_NEAR(m.cell_size(), c.cell_after, 1e-5f);
    EXPECT_LE(cells_of(m.grid_params()), m.n_cells());
    module_.reset();
  }
}

TEST_F(SphFluidGrid, NarrowAxisKeepsTheGridWithinTheTables) {
  // A sheet 997 x 997 cells wide and no thicker than the padding, against a
  // fixed table of 100: the enlarged cell (31 units) leaves the thin axis
  // one cell, and 32 x 32 x 1 would not fit.
  Particles p;
  p.add(0, 0, 0, 0.5f);
  p.add(997, 997, 0, 0.5f);
  p.add(400, 300, 0, 0.5f);
  SphFluid& m = make(p.create(1.0f, 100));
  fix_grid(m, p);
  const SphGridParams g = m.grid_params();
  EXPECT_LE(cells_of(g), 100u);
  EXPECT_EQ(m.n_cells(), 100u);
  for (int c = 0; c < 3; ++c) EXPECT_GE(g.cell_size[c], 1.0f);
  m.sort_particles();
  const auto end = from_device(m.arrays().cell_end, m.n_cells());
  EXPECT_EQ(*std::max_element(end.begin(), end.end()), 3u) << "every particle in a cell of the table";
}

TEST_F(SphFluidGrid, FluidFarFromTheOriginKeepsItsCellsWithAnEmitterHeldParticle) {
  Particles p;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) p.add(100.0f + 0.1f * i, 0.1f * j, 0.1f * k, 0.05f);
  p.add(0, 0, 0, 0.05f, 0, 0, 0, 1, 1000, 2);  // held by an emitter without axis
  SphFluid& m = make(p.create(0.1f, 1000));
  for (int s = 0; s < 3; ++s) {
    Step step(p, 1e-6f, s == 0 ? 1e-20f : 1e-6f);
    m.run_step(step.param);
    EXPECT_EQ(m.cell_size(), 0.1f) << "step " << s;
  }
  EXPECT_EQ(p.fail.back(), 2);
}

TEST_F(SphFluidGrid, SwitchToFixedTablePrintsBothMessagesOnce) {
  Particles p;
  p.add(0, 0, 0, 0.0005f);
  p.add(0.42f, 0.42f, 0.42f, 0.0005f);
  SphFluid& m = make(p.create(0.001f));
  testing::internal::CaptureStdout();
  fix_grid(m, p);
  fix_grid(m, p);
  fix_grid(m, p);
  const std::string screen = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(m.auto_cell_table());
  EXPECT_EQ(m.n_cells(), 8u);
  EXPECT_LE(cells_of(m.grid_params()), 8u);
  ASSERT_EQ(screen.rfind("Warning: switch mode\nIncrease SPH cell size to ", 0), 0u) << screen;
  EXPECT_EQ(screen.find("switch mode", 20), std::string::npos) << screen;
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 2) << screen;
}

}  // namespace
}  // namespace sph_device_tests
