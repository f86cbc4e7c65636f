// A run started from a particle state (a record file of kind 11 named by
// *INCLUDE_BINARY): the particle domain takes its particles, counts and
// sub-domain records from the file instead of filling sub-domains.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "restart/record_file.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

template <class T>
void put_record(RecordFile& file, const std::vector<T>& values) {
  const RecordItem item{values.data(), values.size() * sizeof(T)};
  ASSERT_TRUE(file.write({&item, 1}));
}

// Three air particles (one taken out) and two soil particles; their
// velocities (1, 2, 2) m/s, masses 0.001 kg, air internal energy 5 J each.
void write_state(const std::string& path) {
  RecordFile f;
  ASSERT_TRUE(f.open_write(path, 11));
  const int32_t n = 5, soil = 2;
  put_record(f, std::vector<int32_t>{11});
  put_record(f, std::vector<int32_t>{3, 0, soil, 2, 0});
  put_record(f, std::vector<double>{0.0, 0.0, 1e-4, 1e-4});
  put_record(f, std::vector<int32_t>{0, 1, 0, 0, 0});
  put_record(f, std::vector<int32_t>{1, 0, 1, 1, 1});
  std::vector<float> coord, velo;
  for (int j = 0; j < n; ++j) {
    coord.insert(coord.end(), {0.01f + 0.02f * j, 0.05f, 0.05f, 0.0f});
    velo.insert(velo.end(), {1.0f, 2.0f, 2.0f, 0.0f});
  }
  put_record(f, coord);
  put_record(f, velo);
  put_record(f, std::vector<float>(n, 0.002f));                 // radii
  put_record(f, std::vector<float>{5.0f, 5.0f, 5.0f, 0.0f, 0.0f});  // internal energies
  put_record(f, std::vector<float>(n, 0.001f));                 // masses
  put_record(f, std::vector<float>(n, 0.0f));                   // xi
  put_record(f, std::vector<float>(n, 0.0f));                   // eta
  put_record(f, std::vector<float>(5 * n, 0.0f));               // detonation states
  put_record(f, std::vector<float>(n, 1e10f));                  // detonation times
  put_record(f, std::vector<float>(5 * n, 0.0f));               // burn data
  put_record(f, std::vector<float>(5 * soil, 1.0f));            // soil constants
  put_record(f, std::vector<int32_t>{4, 1001, 3, 0, 0, 0, 0, 0, 0, 0, 9, 3002, 2, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(f.close());
}

TEST_F(KestovaRun, AParticleStateSuppliesTheParticlesAndTheirCounts) {
  copy_deck("cube.inc", "particles");
  write_state((folder_ / "particles.bin").string());
  write("from_state.k",
        "*UNIT_SYSTEM\nSI\n*INCLUDE\ncube.inc\n*PARTICLE_DOMAIN\n    0,    0, 8000\n"
        "  0.0, 0.0, 0.0, 0.1, 0.1, 0.1\n    0,    0,    0,    0,    0,    0\n"
        "*INCLUDE_BINARY\nparticles.bin\n*END\n");
  // The restored particles run on with the model.
  const RunResult r = run({"i=from_state.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("  Total number of particles   5\n"), std::string::npos) << info;
  EXPECT_NE(info.find("[ PARTICLE SUB-DOMAINS ]\n\n"
                      "  Sub-domain type             Air\n"
                      "  Sub-domain ID               4\n"
                      "  Material type               AIR\n\n"
                      "  Sub-domain type             Soil\n"
                      "  Sub-domain ID               9\n"
                      "  Material type               WET\n\n"),
            std::string::npos)
      << info;
  // Two air particles in use carry 2 (0.001 x 9 / 2 + 5) J (their own
  // energy and their motion's), the soil in use 2 x 0.001 x 9 / 2 J of
  // motion, and the air particle that left unbooked goes to the flux at the
  // first step: the first row counts all of it, and the balance stays there
  // (energy.out prints five digits).
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_FALSE(rows.empty());
  const double expected = 3.0 * (0.001 * 9.0 / 2.0 + 5.0) + 0.001 * 9.0;
  EXPECT_NEAR(rows[0].at(17), expected, 1e-3);
  for (const auto& row : rows) EXPECT_NEAR(row.back(), expected, 1e-3) << "at time " << row.at(0);
  // A file that is cut short stops the run naming it.
  write("particles.bin", "short");
  const RunResult cut = run({"i=from_state.k", "m=4"});
  EXPECT_EQ(cut.exit_code, 1) << cut.output;
  EXPECT_NE(cut.output.find("particles.bin"), std::string::npos) << cut.output;
}

// One run writes its particle state with its restart dump at 5 us; a second
// run reads it through *INCLUDE_BINARY. The second run's first energy.out
// row holds the particle energy of the first run at that time (the set-up
// books it all as internal), and its next row continues the first run's.
TEST_F(KestovaRun, AParticleStateWrittenByOneRunStartsAnother) {
  copy_deck("particle_air_box.k", "restart");
  RunResult r = run({"i=particle_air_box.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_TRUE(fs::exists(folder_ / "kestova_state_particle1.bin"));
  const auto first_run = kestova_run::number_rows(read(folder_ / "energy.out"));
  std::string deck = read(folder_ / "particle_air_box.k");
  const std::string domain = "*PARTICLE_DOMAIN";
  deck = deck.substr(0, deck.find(domain)) +
         "*PARTICLE_DOMAIN\n    0,    0, 2000\n  0.0, 0.0, 0.0, 0.05, 0.05, 0.05\n"
         "    0,    0,    0,    0,    0,    0\n*INCLUDE_BINARY\nparticles.bin\n"
         "*TIME\n   5.0e-6\n*OUTPUT\n   5.0e-6, 1.0e-6, 1.0\n*END\n";
  fs::create_directories(folder_ / "second");
  fs::copy_file(folder_ / "kestova_state_particle1.bin", folder_ / "second" / "particles.bin");
  write("second/from_state.k", deck);
  r = run_in("second", {"i=from_state.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "second" / "kestova.info").find("  Total number of particles   2000\n"),
            std::string::npos);
  const auto second_run = kestova_run::number_rows(read(folder_ / "second" / "energy.out"));
  size_t k = 0;
  while (k < first_run.size() && first_run[k][0] < 5.0e-6) ++k;
  ASSERT_LT(k + 1, first_run.size());
  ASSERT_GE(second_run.size(), 2u);
  const double written = first_run[k][17] + first_run[k][18];
  EXPECT_NEAR(second_run[0][17] + second_run[0][18], written, 1e-4 * written);
  EXPECT_NEAR(second_run[0].back(), written, 1e-4 * written);
  for (const int column : {17, 18}) {
    EXPECT_NEAR(second_run[1][column], first_run[k + 1][column], 1e-4 * written) << column;
  }
}

}  // namespace
