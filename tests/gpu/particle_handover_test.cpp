// The hand-over of the particle domain to the GPU solver, through a
// recording entry: the seventeen arguments in order, the box and corner
// and face words of the records, the record count taken once.
#include <gtest/gtest.h>

#include <vector>

#include "database/work_arrays.h"
#include "numerics/curves/curve_table.h"
#include "particles/particle_domain.h"
#include "particles/particle_step_gpu.h"
#include "state/particle_counts.h"

namespace {

// Checks one hand-over of the particle domain by passing a recorder where a solver entry would go.
// The test points the global work arrays at local buffers, sets the offsets and counts to known
// values, runs the hand-over and compares what the recorder left in one record shared by the whole
// file. That record must be cleared before the run, and the globals must be put back before the
// local buffers are destroyed.
struct RecordedHandOver {
  int32_t particles = 0, slots = 0, curves = 0, records = 0;
  double ratio = 0.0;
  float box[6] = {}, corner[3] = {};
  int32_t codes[6] = {};
  void* segments[9] = {};
  int32_t calls = 0;
};
RecordedHandOver recorded;

// Seventeen values arrive as four scalars, three blocks, the record count and nine segments (4 + 3
// + 1 + 9). The references to arrays of fixed length make the compiler hold a caller to exactly
// three and nine.
void record_hand_over(int32_t particles, int32_t slots, int32_t curves, double ratio,
                      void* const (&blocks)[3], int32_t records, void* const (&segments)[9]) {
  ++recorded.calls;
  recorded.particles = particles;
  recorded.slots = slots;
  recorded.curves = curves;
  recorded.ratio = ratio;
  recorded.records = records;
  // The blocks are valid during the call only: copied here.
  for (int32_t k = 0; k < 6; ++k) recorded.box[k] = static_cast<const float*>(blocks[0])[k];
  for (int32_t k = 0; k < 3; ++k) recorded.corner[k] = static_cast<const float*>(blocks[1])[k];
  for (int32_t k = 0; k < 6; ++k) recorded.codes[k] = static_cast<const int32_t*>(blocks[2])[k];
  // Only the addresses are kept, because the test compares where each segment starts and does not
  // read through them.
  for (int32_t k = 0; k < 9; ++k) recorded.segments[k] = segments[k];
}

TEST(ParticleHandOver, PassesTheSeventeenArgumentsInOrderFromTheDomainRecords) {
  std::vector<int32_t> ints(600, 0);
  std::vector<float> singles(600, 0.0f);
  std::vector<double> doubles(600, 0.0);
  int32_t* const saved_ia = ia;
  float* const saved_sa = sa;
  double* const saved_ra = ra;
  const int64_t saved[11] = {
      ip_pdomain_idata,    ip_pdomain_rdata, ip_pdomain_ipart, ip_pdomain_isph,
      ip_mat_parm,         ip_pdomain_leak,  ip_pdomain_xi,    ip_pdomain_cmat_soil,
      ip_pdomain_cmat_sph, ip_lc_idat,       ip_lc_val};
  const int32_t counts[4] = {n_domain_particles, particle_list_length, n_curve_records,
                             particle_subdomain_count};
  const double ratio = sph_kernel_ratio;
  ia = ints.data();
  sa = singles.data();
  ra = doubles.data();
  // Each offset counts from 0 in the array of its own type, so numbers may repeat: 300 serves a
  // double, an integer and a single segment, and only the right base array gives the expected
  // address.
  ip_pdomain_idata = 10;
  ip_pdomain_rdata = 20;
  ip_pdomain_ipart = 100;
  ip_pdomain_isph = 200;
  ip_mat_parm = 300;
  ip_pdomain_leak = 300;
  ip_pdomain_xi = 200;
  ip_pdomain_cmat_soil = 300;
  ip_pdomain_cmat_sph = 400;
  ip_lc_idat = 400;
  ip_lc_val = 500;
  // Word w sits at offset + w - 1, so real word 10 is singles[29] = 5.0. Halves are exact in
  // float, which lets the checks use EXPECT_EQ.
  for (int32_t w = 1; w <= 100; ++w) singles[20 + w - 1] = 0.5f * w;  // real word w holds w / 2
  for (int32_t w = 1; w <= 50; ++w) ints[10 + w - 1] = 1000 + w;  // integer word w holds 1000 + w
  n_domain_particles = 123;
  particle_list_length = 30;
  n_curve_records = 4;
  sph_kernel_ratio = 1.3;
  // Adding the reservations to this count again would record 7 instead of 5.
  particle_subdomain_count = 5;  // three sub-domains and two erosion reservations
  n_particle_subdomains = 3;
  n_erosion_reservations = 2;
  recorded = RecordedHandOver{};

  particle_domain_to_gpu(record_hand_over);

  EXPECT_EQ(recorded.calls, 1);
  EXPECT_EQ(recorded.particles, 123);
  EXPECT_EQ(recorded.slots, 30);
  EXPECT_EQ(recorded.curves, 4);
  EXPECT_EQ(recorded.ratio, 1.3);
  EXPECT_EQ(recorded.records, 5);  // the reservations counted once
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(recorded.box[k], 0.5f * (k + 1)) << k;  // words 1..6
  for (int32_t k = 0; k < 3; ++k)
    EXPECT_EQ(recorded.corner[k], 0.5f * (k + 10)) << k;                             // words 10..12
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(recorded.codes[k], 1000 + 20 + k) << k;  // words 20..25
  void* const expected[9] = {ints.data() + 100,    ints.data() + 200,    doubles.data() + 300,
                             ints.data() + 300,    singles.data() + 200, singles.data() + 300,
                             singles.data() + 400, ints.data() + 400,    doubles.data() + 500};
  for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(recorded.segments[k], expected[k]) << k;

  // EXPECT failures do not leave the test, so the globals are restored after a mismatch too;
  // otherwise they would point into destroyed vectors.
  ia = saved_ia;
  sa = saved_sa;
  ra = saved_ra;
  // The order must match saved[] entry by entry, since the loop pairs them by index.
  int64_t* const offsets[11] = {
      &ip_pdomain_idata,    &ip_pdomain_rdata, &ip_pdomain_ipart, &ip_pdomain_isph,
      &ip_mat_parm,         &ip_pdomain_leak,  &ip_pdomain_xi,    &ip_pdomain_cmat_soil,
      &ip_pdomain_cmat_sph, &ip_lc_idat,       &ip_lc_val};
  for (int32_t k = 0; k < 11; ++k) *offsets[k] = saved[k];
  n_domain_particles = counts[0];
  particle_list_length = counts[1];
  n_curve_records = counts[2];
  particle_subdomain_count = counts[3];
  sph_kernel_ratio = ratio;
  n_particle_subdomains = n_erosion_reservations = 0;
}

}  // namespace
