// The water entry lab on the device: its block's fields in their places,
// the absorbing factor of the faces, the wall that pushes a particle back,
// its report and timing table, no energy increment, and the two-
// dimensional lab's x-z plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

TEST(SphWaterEntryBlock, ThirtySixFieldsInTheirPlaces) {
  using B = SphWaterEntryParams;
  using G = SphGridParams;
  const size_t grid = offsetof(B, grid);
  const size_t offsets[36] = {
      grid + offsetof(G, grid_origin),         grid + offsetof(G, grid_origin) + 4,
      grid + offsetof(G, grid_origin) + 8,     grid + offsetof(G, cell_size),
      grid + offsetof(G, cell_size) + 4,       grid + offsetof(G, cell_size) + 8,
      grid + offsetof(G, grid_extent),         grid + offsetof(G, grid_extent) + 4,
      grid + offsetof(G, grid_extent) + 8,     grid + offsetof(G, grid_cells),
      grid + offsetof(G, grid_cells) + 4,      grid + offsetof(G, grid_cells) + 8,
      grid + offsetof(G, ref_sound_speed),     grid + offsetof(G, rho0),
      grid + offsetof(G, fluid_param_5),       grid + offsetof(G, viscosity),
      grid + offsetof(G, pressure_cutoff),     grid + offsetof(G, visc_alpha),
      grid + offsetof(G, visc_beta),           offsetof(B, ref_sound_speed_copy),
      offsetof(B, const_12),                   offsetof(B, const_6),
      offsetof(B, layer_spacing),              offsetof(B, unused_24),
      offsetof(B, basin_x_min),                offsetof(B, basin_x_max),
      offsetof(B, basin_y_min),                offsetof(B, basin_y_max),
      offsetof(B, basin_z_min),                offsetof(B, basin_z_max),
      offsetof(B, face_code_x_min),            offsetof(B, face_code_x_max),
      offsetof(B, face_code_y_min),            offsetof(B, face_code_y_max),
      offsetof(B, face_code_z_min),            offsetof(B, face_code_z_max)};
  for (size_t k = 0; k < 36; ++k) EXPECT_EQ(offsets[k], 4 * k) << "field " << k + 1;
  EXPECT_EQ(sizeof(B), 144u);
}

// A basin from -1 to 1 along x and y, -1 to 0 along z, layer spacing 0.01
// (absorbing layers 0.2 thick), the face codes given.
SphWaterEntryParams basin(float x_min, float x_max, float y_min, float y_max, float z_min) {
  SphWaterEntryParams b{};
  b.layer_spacing = 0.01f;
  b.basin_x_min = b.basin_y_min = b.basin_z_min = -1.0f;
  b.basin_x_max = b.basin_y_max = 1.0f;
  b.face_code_x_min = x_min;
  b.face_code_x_max = x_max;
  b.face_code_y_min = y_min;
  b.face_code_y_max = y_max;
  b.face_code_z_min = z_min;
  b.face_code_z_max = 1.0f;  // the top face never absorbs
  return b;
}

TEST(SphWaterEntryBlock, AbsorbingFactorAcrossTheLayer) {
  struct Case {
    SphWaterEntryParams b;
    float x, y, z;
    bool planar;
    float phi;
    const char* why;
  };
  const Case cases[] = {
      {basin(1, 0, 0, 0, 0), -1.0f, 0, -0.5f, false, 0.0f, "at an absorbing face"},
      {basin(1, 0, 0, 0, 0), -0.9f, 0, -0.5f, false, 0.5f, "half-way into the layer"},
      {basin(1, 0, 0, 0, 0), -0.75f, 0, -0.5f, false, 1.0f, "past the layer"},
      {basin(0, 0, 0, 0, 0), -1.0f, 0, -0.5f, false, 1.0f, "at a wall: no damping"},
      {basin(0, 0, 1, 1, 1), 0.0f, 0.9f, -0.5f, true, 1.0f, "the x-z lab: y faces take no part"},
      {basin(0, 0, 1, 1, 1), 0.0f, 0.9f, -0.9f, false, 0.5f, "the nearest absorbing face counts"},
      {basin(0, 0, 0, 0, 0), 0.0f, 0.0f, 0.0f, false, 1.0f, "the top face never damps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(wel::absorbing_factor(c.b, c.x, c.y, c.z, c.planar), c.phi, 1e-6f);
  }
}

// The lab's set: water at c0 250, the basin of the block above with the
// given face codes, artificial viscosity 0.03.
std::vector<float> lab_set(const float codes[6]) {
  std::vector<float> set(sph_prop_width, 0.0f);
  set[sph_prop_rho0] = 1000.0f;
  set[sph_prop_bulk_modulus] = 1000.0f * 250.0f * 250.0f;
  set[sph_prop_pressure_cutoff] = -1e20f;
  set[sph_prop_visc_alpha] = 0.03f;
  set[sph_prop_smoothing_length] = 0.05f;
  set[sph_prop_set_limit] = 250.0f;
  const float box[6] = {-1, -1, -1, 1, 1, 0};
  for (int k = 0; k < 6; ++k) set[10 + k] = box[k];
  for (int k = 0; k < 6; ++k) set[16 + k] = codes[k];
  return set;
}

class SphWaterEntryModule : public SphDevice {
 protected:
  SphWaterEntryLab& make_lab(const SphCreateParam& p) {
    module_ = std::make_unique<SphWaterEntryLab>(p, folder());
    return static_cast<SphWaterEntryLab&>(*module_);
  }
};

TEST_F(SphWaterEntryModule, AParticlePastAWallIsPushedBack) {
  // A lone particle at rest 1 mm below the floor: a wall (code 0) pushes
  // it up with 0.1 m delta / dt^2 over the step's mean size; a face of
  // any other code lets it be. No energy increment, a convective step.
  struct Case {
    float floor_code;
    bool pushed;
  };
  for (const Case& c : {Case{0.0f, true}, Case{2.0f, false}}) {
    SCOPED_TRACE(c.floor_code);
    const float codes[6] = {0, 0, 0, 0, c.floor_code, 0};
    Particles p(lab_set(codes));
    const float delta = 1e-3f, m = 0.125f, dt = 1e-5f;
    p.add(0.0f, 0.0f, -1.0f - delta, 0.05f, 0, 0, 0, m);
    SphWaterEntryLab& lab = make_lab(p.create(0.1f, -1, 4, 0, 3));
    Step step(p, dt, dt);
    step.energy = -1.0f;
    lab.run_step(step.param);
    const double expected = c.pushed ? dt * 0.1 * delta / (dt * dt) : 0.0;
    EXPECT_NEAR(p.velo[2], expected, 1e-4 * expected + 1e-9);
    EXPECT_EQ(step.energy, 0.0f) << "no energy increment";
    EXPECT_NEAR(step.dt_sph, 0.3 * 0.05 / (1.036 * 250.0), 1e-9) << "the convective limit alone";
    module_.reset();
  }
}

TEST_F(SphWaterEntryModule, ReportAndTimingTable) {
  for (const int32_t dimension : {2, 3}) {
    SCOPED_TRACE(dimension);
    const float codes[6] = {0, 0, 0, 0, 0, 0};
    Particles p(lab_set(codes));
    p.add(0.0f, 0.0f, -0.5f, 0.05f);
    p.add(0.05f, 0.0f, -0.5f, 0.05f);
    make_lab(p.create(0.1f, -1, 4, 0, dimension));
    const std::string info = read_file(folder_ / "sph.info");
    EXPECT_NE(info.find(dimension == 2 ? "  KESTOVA SPH WATER ENTRY LAB 2D module activated\n\n"
                                       : "  KESTOVA SPH WATER ENTRY LAB 3D module activated\n\n"),
              std::string::npos)
        << info;
    EXPECT_EQ(info.find("[ SPH FORMULATION ]"), std::string::npos);
    module_.reset();
    EXPECT_NE(read_file(folder_ / "sph.info").find("  SPH Water entry lab   "), std::string::npos);
  }
}

TEST_F(SphWaterEntryModule, StartsFromTheSetUpAndARestartFromTheHostArrays) {
  // The set-up's pressures always; energies 0 in a fresh run (the lab
  // lights nothing), the host's on a restart's re-creation.
  const float codes[6] = {0, 0, 0, 0, 0, 0};
  std::vector<float> set = lab_set(codes);
  set[sph_prop_eos_type] = 4.0f;  // a type the lab does not read
  set[sph_prop_eos_param + 5] = 3.0e6f;
  for (const int32_t restart : {0, 1}) {
    SCOPED_TRACE(restart);
    Particles p(set);
    p.add(0.0f, 0.0f, -0.5f, 0.05f);
    p.add(0.05f, 0.0f, -0.5f, 0.05f);
    p.pres = {120.0f, 340.0f};
    p.eint = {7.0f, 9.0f};
    SphWaterEntryLab& lab = make_lab(p.create(0.1f, -1, 4, 0, 3, restart));
    const SphKernelArrays& a = lab.arrays();
    EXPECT_EQ(from_device(a.pressure, 2), (std::vector<float>{120.0f, 340.0f}));
    EXPECT_EQ(from_device(a.energy, 2), restart ? (std::vector<float>{7.0f, 9.0f}) : (std::vector<float>{0, 0}));
    EXPECT_EQ(from_device(a.energy_old, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(from_device(a.lighting_time, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(a.viscosity_switch, nullptr);
    EXPECT_EQ(a.stress_a, nullptr);
    EXPECT_NE(a.renorm_diag, nullptr);
    module_.reset();
  }
}

TEST_F(SphWaterEntryModule, TheTwoDimensionalLabLiesInTheXzPlane) {
  // A lattice at y = 0 with a density rising along x and z: L_yy = 1, no
  // xy or yz entry, and a density gradient without y component.
  const float codes[6] = {0, 0, 0, 0, 0, 0};
  Particles p(lab_set(codes));
  const float dx = 0.025f, h = 0.04f;
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 9; ++k)
      p.add(-0.1f + dx * i, 0.0f, -0.5f + dx * k, h, 0, 0, 0, 0.625f, 1000.0f + 2.0f * i + 1.0f * k);
  SphWaterEntryLab& lab = make_lab(p.create(2 * h, -1, 4, 0, 2));
  first_grid(lab, p);
  const SphKernelArrays& a = lab.arrays();
  const size_t n = p.density.size();
  wel::launch_sph_renormalized(a, lab.grid_params(), 2);
  const auto diag = from_device(a.renorm_diag, 3 * n);
  const auto upper = from_device(a.renorm_upper, 3 * n);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(diag[3 * i + 1], 1.0f);
    EXPECT_EQ(upper[3 * i], 0.0f);
    EXPECT_EQ(upper[3 * i + 1], 0.0f);
  }
  wel::launch_eigen_symmetric_matrix(a);
  wel::launch_inverse_symmetric_matrix(a, 2);
  wel::launch_sph_density_grad_renormalized(a, 2);
  const auto grad = from_device(a.density_gradient, 3 * n);
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(grad[3 * i + 1], 0.0f);
    any = any || grad[3 * i] != 0.0f;
  }
  EXPECT_TRUE(any) << "the x gradient is found";
}

}  // namespace
}  // namespace sph_device_tests
