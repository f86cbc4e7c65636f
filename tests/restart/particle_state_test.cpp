// The particle and blast state files: their records, the detonation times
// stored relative to the instant of writing, and the reading back into the
// particle segments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "restart/particle_state.h"
#include "restart/record_file.h"
#include "restart/state_binaries.h"
#include "state/particle_counts.h"
#include "state/run_control.h"

namespace {

// Writes particle and blast state files from a hand-made particle model and checks them from two
// sides: the length of each record, and the values that come back into the work arrays. fill()
// lays out the model, a write function stores it, and an apply function reads it into a model
// whose segments must already exist. Between writing and reading, the tests overwrite the segments
// they check, so that a value left over from the first model cannot pass for one read from the
// file. The sub-domain count and the clock are globals, reset in TearDown.
class ParticleStateFiles : public ModelTest {
 protected:
  void TearDown() override {
    particle_subdomain_count = 0;
    step_clock.time = 0.0;
    ModelTest::TearDown();
  }
  // A, H, S particles with distinct values in every segment (value 100 j +
  // w for word w of particle j), two sub-domain records.
  void fill(int32_t a, int32_t h, int32_t s) {
    const int32_t n = a + h + s;
    std::vector<int32_t> idata(50, 0);
    idata[0] = a, idata[1] = h, idata[2] = s;
    put_i("ip_pdomain_idata", idata);
    std::vector<float> rdata(100, 0.0f);
    for (int k = 44; k < 48; ++k) rdata[static_cast<size_t>(k)] = 0.5f + k;
    put_s("ip_pdomain_rdata", rdata);
    // Each segment gets its own offset, so a mix-up between segments shows: word 1 of particle 2
    // is 1 + 200 + 1 = 202 in the coordinates and 203 in the velocities.
    auto values = [&](int32_t width, float offset) {
      std::vector<float> v(static_cast<size_t>(width * n));
      for (size_t k = 0; k < v.size(); ++k) v[k] = offset + 100.0f * static_cast<float>(k / width) + k % width;
      return v;
    };
    put_s("ip_pdomain_coord", values(4, 1));
    put_s("ip_pdomain_velo", values(4, 2));
    put_s("ip_pdomain_rad", values(1, 3));
    put_s("ip_pdomain_eint", values(1, 4));
    put_s("ip_pdomain_mass", values(1, 5));
    put_s("ip_pdomain_xi", values(1, 6));
    put_s("ip_pdomain_edet", values(5, 7));
    put_s("ip_pdomain_cinit", values(5, 8));
    put_s("ip_pdomain_tdet", std::vector<float>(static_cast<size_t>(n), 2e-3f));
    // The soil segment exists only when there are soil particles.
    if (s > 0) put_s("ip_pdomain_cmat_soil", std::vector<float>(4 * static_cast<size_t>(s), 9.0f));
    std::vector<int32_t> leak(static_cast<size_t>(n)), active(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) leak[static_cast<size_t>(j)] = j % 3, active[static_cast<size_t>(j)] = j % 2;
    put_i("ip_pdomain_leak", leak);
    put_i("ip_pdomain_active", active);
    // Ten words per sub-domain record, so the two records take 80 bytes in a file.
    put_i("ip_pdomain_ipart", {1, 1001, a, 0, 0, 0, 0, 0, 0, 0, 2, 2001, h, 0, 0, 0, 0, 0, 0, 0});
    particle_subdomain_count = 2;
  }
  // The data lengths of the file's records.
  std::vector<int64_t> record_lengths(const std::string& path) {
    RecordFile f;
    EXPECT_TRUE(f.open_read(path, 12));
    std::vector<int64_t> lengths;
    int64_t bytes = 0;
    // Peeking gives the length needed for the buffer, and the read then moves on to the next
    // record. The loop ends at the first status other than record_ok, so a file that breaks off
    // early shows as a list that is too short.
    while (f.peek_length(bytes) == record_ok) {
      lengths.push_back(bytes);
      std::vector<char> skip(static_cast<size_t>(bytes));
      EXPECT_EQ(f.read_sized(skip.data(), skip.size(), true), record_ok);
    }
    return lengths;
  }
};

TEST_F(ParticleStateFiles, SoilAddsTheSeventeenthRecord) {
  const struct {
    int32_t a, h, s;
    // Lengths are in bytes at 4 per word: with 3 particles, 12 is one word each, 48 four and 60
    // five. With soil, the extra record of 40 bytes comes just before the sub-domain records,
    // which stay last.
    std::vector<int64_t> lengths;
  } rows[] = {
      {2, 1, 0, {4, 20, 32, 12, 12, 48, 48, 12, 12, 12, 12, 12, 60, 12, 60, 80}},
      {1, 1, 2, {4, 20, 32, 16, 16, 64, 64, 16, 16, 16, 16, 16, 80, 16, 80, 40, 80}},
  };
  for (const auto& row : rows) {
    // Both rows reserve the same segment names with different sizes, so the first row's arrays
    // must go before fill() runs again.
    db_reset();
    fill(row.a, row.h, row.s);
    const std::string path = file("p.bin").string();
    write_particle_state_file(path, state_kind_particles);
    EXPECT_EQ(record_lengths(path), row.lengths) << "soil " << row.s;
  }
}

TEST_F(ParticleStateFiles, DetonationTimesAreStoredRelativeAndTheModelKeepsItsOwn) {
  fill(2, 1, 1);
  // With detonation at 2 ms and the clock at 1.5 ms, the file must hold 0.5 ms.
  step_clock.time = 1.5e-3;
  const std::string path = file("p.bin").string();
  write_particle_state_file(path, state_kind_particles);
  EXPECT_EQ(sa[ip_pdomain_tdet], 2e-3f) << "the model keeps 2 ms";
  // Read back into a model of the same counts, cleared.
  std::vector<float> coord(sa + ip_pdomain_coord, sa + ip_pdomain_coord + 16);
  std::vector<float> edet(sa + ip_pdomain_edet, sa + ip_pdomain_edet + 20);
  std::vector<int32_t> leak(ia + ip_pdomain_leak, ia + ip_pdomain_leak + 4);
  std::vector<int32_t> ipart(ia + ip_pdomain_ipart, ia + ip_pdomain_ipart + 20);
  for (int k = 0; k < 16; ++k) sa[ip_pdomain_coord + k] = sa[ip_pdomain_velo + k] = 0.0f;
  for (int k = 0; k < 20; ++k) sa[ip_pdomain_edet + k] = 0.0f, ia[ip_pdomain_ipart + k] = 0;
  // The leak flags are set to 7 rather than 0, because fill() gives j % 3 and 0 is a value to be
  // expected back.
  for (int k = 0; k < 4; ++k) ia[ip_pdomain_leak + k] = 7, sa[ip_pdomain_rdata + 44 + k] = 0.0f;
  particle_subdomain_count = 0;
  ParticleStateCounts counts;
  ASSERT_TRUE(read_particle_state_counts(path, counts));
  EXPECT_EQ(counts.air, 2);
  EXPECT_EQ(counts.soil, 1);
  EXPECT_EQ(counts.records, 2);
  apply_particle_state_file(path);
  EXPECT_EQ(particle_subdomain_count, 2);
  // The clock still stands at 1.5 ms here, so reading does not add it back. The expected value is
  // subtracted in double and rounded once, since the comparison is exact and a subtraction in
  // float could differ in the last bit.
  EXPECT_EQ(sa[ip_pdomain_tdet + 3], static_cast<float>(double{2e-3f} - 1.5e-3)) << "relative to the writing";
  for (int j = 0; j < 4; ++j) {
    for (int w = 0; w < 3; ++w) EXPECT_EQ(sa[ip_pdomain_coord + 4 * j + w], coord[4 * static_cast<size_t>(j) + w]);
    // fill() gave this word 4 + 100 j and the radius 3 + 100 j, so a match shows that the word is
    // rebuilt from the radius and not carried over.
    EXPECT_EQ(sa[ip_pdomain_coord + 4 * j + 3], sa[ip_pdomain_rad + j]) << "fourth value is the radius";
    EXPECT_EQ(sa[ip_pdomain_velo + 4 * j + 3], sa[ip_pdomain_mass + j]) << "fourth value is the mass";
    EXPECT_EQ(sa[ip_pdomain_velo + 4 * j], 2.0f + 100.0f * j);
    EXPECT_EQ(ia[ip_pdomain_leak + j], leak[static_cast<size_t>(j)]);
  }
  EXPECT_EQ(std::vector<float>(sa + ip_pdomain_edet, sa + ip_pdomain_edet + 20), edet);
  EXPECT_EQ(std::vector<int32_t>(ia + ip_pdomain_ipart, ia + ip_pdomain_ipart + 20), ipart);
  EXPECT_EQ(sa[ip_pdomain_rdata + 45], 45.5f);
  EXPECT_EQ(sa[ip_pdomain_cmat_soil + 3], 9.0f);
}

TEST_F(ParticleStateFiles, BlastParticlesGoToTheirKindsPlaces) {
  // The file holds 2 air and 1 high-explosive particle; the model has 3
  // air and 1 high-explosive slot: the explosive particle lands in slot 4.
  fill(2, 1, 0);
  const std::string path = file("b.bin").string();
  write_particle_state_file(path, state_kind_blast);
  // A blast file has nine records; the five-word segments and the sub-domain records are not among
  // them.
  EXPECT_EQ(record_lengths(path), (std::vector<int64_t>{4, 12, 12, 48, 48, 12, 12, 12, 12}));
  db_reset();
  fill(3, 1, 0);
  // fill() gives the first two air slots the same values as the file does, so the coordinates are
  // overwritten with -1 to show which slots the reading fills.
  for (int k = 0; k < 16; ++k) sa[ip_pdomain_coord + k] = -1.0f;
  apply_blast_state_file(path);
  EXPECT_EQ(sa[ip_pdomain_coord + 0], 1.0f);
  EXPECT_EQ(sa[ip_pdomain_coord + 4], 101.0f);
  EXPECT_EQ(sa[ip_pdomain_coord + 8], -1.0f) << "the third air slot is not in the file";
  // Word 12 opens slot 4. The value 201 is that of the file's third particle; the model's own
  // fourth would have been 301.
  EXPECT_EQ(sa[ip_pdomain_coord + 12], 201.0f) << "the explosive particle";
  EXPECT_EQ(sa[ip_pdomain_coord + 15], sa[ip_pdomain_rad + 3]);
}

}  // namespace
