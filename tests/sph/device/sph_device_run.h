// The fixture of the SPH decks run through the solver on one emulated
// device.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "run/kestova_run.h"

namespace sph_device_tests {

class SphDeviceRun : public kestova_run::KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    // Waiting threads sleep: the tiny kernels of these decks run on every
    // thread, and spinning ones starve each other on a loaded machine.
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  }
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_WAIT_POLICY");
    KestovaRun::TearDown();
  }
  // The largest time step of a run's dt.out (second column).
  double largest_step(const std::filesystem::path& dt_file) {
    double dt = 0.0;
    for (const auto& row : kestova_run::number_rows(read(dt_file))) dt = std::max(dt, row[1]);
    return dt;
  }
};

}  // namespace sph_device_tests
