// Fixtures of the SPH fluid module tests: particles built in the host's
// layout (the arrays a create call hands over), one emulated device per
// test, step records over those arrays, copies of device arrays, and runs
// in a child process for the paths that end the program.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/device_enumeration.h"
#include "platform/device_api.h"
#include "platform/device_emulation.h"
#include "sph/device/sph_fluid.h"
#include "sph/sph_prop_slots.h"

namespace sph_device_tests {

namespace fs = std::filesystem;

// A water set: rho0 1000, c0 = sqrt(2.25e9 / 1000) = 1500, no cut-off, no
// speed limit, no artificial viscosity unless asked.
inline std::vector<float> water_set(float h = 0.1f, float alpha = 0.0f, float beta = 0.0f) {
  std::vector<float> set(sph_prop_width, 0.0f);
  set[sph_prop_rho0] = 1000.0f;
  set[sph_prop_bulk_modulus] = 2.25e9f;
  set[sph_prop_pressure_cutoff] = -1e15f;
  set[sph_prop_visc_alpha] = alpha;
  set[sph_prop_visc_beta] = beta;
  set[sph_prop_smoothing_length] = h;
  set[sph_prop_set_limit] = 1e15f;
  return set;
}

// Particles in the host's layout.
struct Particles {
  std::vector<float> coord, velo, density, pres, eint, prop;
  std::vector<int32_t> ghost, fail, geo;
  int32_t sets = 1;

  explicit Particles(std::vector<float> set = water_set()) : prop(std::move(set)) {}

  void add(float x, float y, float z, float h, float vx = 0, float vy = 0, float vz = 0, float m = 1,
           float rho = 1000, int32_t state = 0, int32_t set = 1, int32_t ghost_of = 0) {
    coord.insert(coord.end(), {x, y, z, h});
    velo.insert(velo.end(), {vx, vy, vz, m});
    density.push_back(rho);
    pres.push_back(0.0f);
    eint.push_back(0.0f);
    ghost.push_back(ghost_of);
    fail.push_back(state);
    geo.push_back(set);
  }
  int32_t count() const { return static_cast<int32_t>(density.size()); }

  SphCreateParam create(float support, int32_t n_cells = -1, int32_t formulation = 1, int32_t plane = 0,
                        int32_t dimension = 3, int32_t restart = 0) {
    SphCreateParam p;
    p.coord = coord.data();
    p.velo = velo.data();
    p.density = density.data();
    p.pres = pres.data();
    p.ghost = ghost.data();
    p.fail = fail.data();
    p.geo = geo.data();
    p.eint = eint.data();
    p.prop = prop.data();
    p.n_prop_sets = sets;
    p.restart_flag = restart;
    p.support_length = support;
    p.n_cells = n_cells;
    p.n_particles = count();
    p.dimension = dimension;
    p.formulation = formulation;
    p.symmetry_plane = plane;
    return p;
  }
};

// A step record over the particles' arrays and the outputs it returns.
struct Step {
  std::vector<float> force, free_surface, stress, history;
  float energy = 0.0f, dt_sph = 0.0f;
  SphStepParam param;

  Step(Particles& p, float dt, float dt_prev, float time = 0.0f)
      : force(4 * p.density.size(), 0.0f), free_surface(p.density.size()), stress(6 * p.density.size()),
        history(4 * p.density.size()) {
    param.coord = p.coord.data();
    param.velo = p.velo.data();
    param.force = force.data();
    param.pres = p.pres.data();
    param.eint = p.eint.data();
    param.density = p.density.data();
    param.free_surface = free_surface.data();
    param.fail = p.fail.data();
    param.geo = p.geo.data();
    param.prop = p.prop.data();
    param.energy_increment = &energy;
    param.stress = stress.data();
    param.history = history.data();
    param.dt = dt;
    param.dt_prev = dt_prev;
    param.dt_sph = &dt_sph;
    param.time = time;
  }
};

template <typename T>
std::vector<T> from_device(const T* device, size_t count) {
  std::vector<T> host(count);
  if (count > 0 && cudaMemcpy(host.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost) != cudaSuccess)
    ADD_FAILURE() << "device copy failed";
  return host;
}
template <typename T>
void to_device(T* device, const std::vector<T>& host) {
  if (cudaMemcpy(device, host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice) != cudaSuccess)
    ADD_FAILURE() << "device copy failed";
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The exit code and the screen of a function run in a child process.
struct ChildRun {
  int exit_code = -1;
  std::string screen;
};
inline ChildRun run_in_child(const std::function<void()>& body) {
  const fs::path out = fs::temp_directory_path() / ("sph_child_" + std::to_string(::getpid()) + ".txt");
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    // No OpenMP thread of the parent lives in the child: one thread (see
    // the set-up runs' child).
    omp_set_num_threads(1);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildRun r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.screen = read_file(out);
  fs::remove(out);
  return r;
}

// One emulated device of 8 GB, no device chosen for the run, a folder of
// the test's own; the module made by a test is destroyed after it.
class SphDevice : public testing::Test {
 protected:
  void SetUp() override {
    device_emulation::configure_devices({device_emulation::EmulatedDevice{}});
    current_device_cache = -1;
    selected_gpu_ids.clear();
    folder_ = fs::temp_directory_path() /
              ("sph_device_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    module_.reset();
    selected_gpu_ids.clear();
    device_emulation::configure_devices({});
    current_device_cache = -1;
    fs::remove_all(folder_);
  }
  SphFluid& make(const SphCreateParam& p) {
    module_ = std::make_unique<SphFluid>(p, folder() );
    return *module_;
  }
  std::string folder() const { return folder_.string() + "/"; }
  // The grid of a first step over the module's particles, sorted into it.
  void first_grid(SphFluid& m, Particles& p) {
    Step step(p, 1e-5f, 1e-20f);
    m.update_bounds();
    m.prepare_grid(step.param);
    m.sort_particles();
  }

  fs::path folder_;
  std::unique_ptr<SphFluid> module_;
};

}  // namespace sph_device_tests
