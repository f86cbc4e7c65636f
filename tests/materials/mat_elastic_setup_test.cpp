// Set-up of elastic points: when it reports that a point in the zero state
// keeps that state, the set-up indeed leaves strain, stress and history at
// +0.0 and sets only s3, so model set-up may leave such points unread.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

#include "materials/mat_elastic.h"
#include "materials/material_common.h"
#include "materials/material_state.h"

namespace {

TEST(ElasticSetup, ZeroPointsKeepTheirStateExactlyWhenReported) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    double reference_temperature, heat_expansion, bulk_modulus, damage_type;
    bool keeps;
  } rows[] = {
      {"no reference temperature", 0.0, 1e-5, 1.6e11, 0.0, true},
      {"damage type 8 clears a zero damage", 0.0, 1e-5, 1.6e11, 8.0, true},
      {"reference temperature stored", 293.0, 1e-5, 1.6e11, 0.0, false},
      {"negative zero reference temperature", -0.0, 1e-5, 1.6e11, 0.0, false},
      {"infinite expansion", 0.0, inf, 1.6e11, 0.0, false},
      {"undefined bulk modulus", 0.0, 1e-5, std::nan(""), 0.0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::array<double, material_parameter_count> prm{};
    set_slot(prm.data(), slot_density, 7850.0);
    set_slot(prm.data(), slot_youngs_modulus, 2.1e11);
    set_slot(prm.data(), elastic::c, 0.1);
    set_slot(prm.data(), slot_bulk_modulus, row.bulk_modulus);
    set_slot(prm.data(), slot_heat_expansion, row.heat_expansion);
    set_slot(prm.data(), slot_reference_temperature, row.reference_temperature);
    set_slot(prm.data(), slot_damage_type, row.damage_type);
    EXPECT_EQ(init_mat_elastic_keeps_zero_point(prm.data()), row.keeps);

    std::array<double, 6> sig{}, eps{};
    std::array<double, 9> his{};
    double s3 = -1.0;
    init_mat_elastic(prm.data(), sig.data(), eps.data(), his.data(), s3, 1, 0);
    EXPECT_EQ(s3, elastic_setup_damping(prm.data()));
    EXPECT_GT(s3, 0.0);
    bool unchanged = true;
    for (double v : sig) unchanged = unchanged && std::bit_cast<uint64_t>(v) == 0;
    for (double v : his) unchanged = unchanged && std::bit_cast<uint64_t>(v) == 0;
    // A reported keeper must stay bit for bit at +0.0; the others may not.
    if (row.keeps) {
      EXPECT_TRUE(unchanged);
    }
    if (row.reference_temperature != 0.0 || std::signbit(row.reference_temperature)) {
      EXPECT_FALSE(unchanged);
    }
  }
}

// Updates the point with its history in a read-only page; exits 0 when the
// stress is the expected one.
void update_with_read_only_history(const double* prm, const double* eps, const double* deps,
                                   const double* expected) {
  const long page = sysconf(_SC_PAGESIZE);
  void* room = mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) _exit(2);
  double sig[6];
  int32_t failed = 0;
  double k1 = 0.0, k2 = 0.0, k4 = 0.0;
  mat_elastic(eps, deps, sig, failed, static_cast<double*>(room), prm, k1, k2, k4);
  for (int i = 0; i < 6; ++i)
    if (sig[i] != expected[i]) _exit(3);
  _exit(0);
}

// A point without viscosity, damage or thermal expansion keeps nothing in
// its history and must not write it, so that the history pages of such a
// model are never taken; the stress is that of a point with writable
// history. The history lies in a read-only page: a write ends the child.
TEST(ElasticSetupDeathTest, APointThatKeepsNothingLeavesItsHistoryUnwritten) {
  std::array<double, material_parameter_count> prm{};
  set_slot(prm.data(), slot_density, 7850.0);
  set_slot(prm.data(), slot_youngs_modulus, 2.1e11);
  set_slot(prm.data(), slot_shear_modulus, 8.1e10);
  set_slot(prm.data(), slot_bulk_modulus, 1.75e11);
  const double eps[6] = {1e-3, -2e-4, 3e-4, 1e-4, 0.0, -5e-5}, deps[6] = {1e-5, 0, 0, 0, 0, 0};
  double writable[10] = {}, expected[6];
  int32_t nfail = 0;
  double k1 = 0.0, k2 = 0.0, k4 = 0.0;
  mat_elastic(eps, deps, expected, nfail, writable, prm.data(), k1, k2, k4);
  EXPECT_NE(expected[0], 0.0);
  EXPECT_EXIT(update_with_read_only_history(prm.data(), eps, deps, expected), ::testing::ExitedWithCode(0), "");
}

}  // namespace
