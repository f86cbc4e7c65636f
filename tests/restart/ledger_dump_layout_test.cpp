// The energy ledger in the restart dump: the blocks that carry its run
// totals keep the names, sizes and places in the record of real run state
// that dumps written before the totals joined the ledger have, so such a
// dump reads into the ledger's fields.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "restart/run_state_registry.h"
#include "state/energy_terms.h"

namespace {

// Where a block starts in the record and how long it is; bytes 0 when the
// record has no such block.
struct Place {
  size_t offset = 0;
  size_t bytes = 0;
  const void* data = nullptr;
};

Place place_of(const char* name) {
  Place p;
  size_t offset = 0;
  for (const RunStateBlock& b : run_state_reals()) {
    if (std::strcmp(b.name, name) == 0) return {offset, b.bytes, b.data};
    offset += b.bytes;
  }
  return p;
}

TEST(LedgerDumpLayout, TheLedgerTotalsKeepTheirBlocksInTheRecord) {
  const ModelEnergyTerms& g = energy_terms;
  // Offsets and sizes in the record of real run state as the dumps of
  // earlier builds have them.
  const struct {
    const char* name;
    size_t offset, bytes;
    const void* field;
  } blocks[] = {
      {"sph_gravity_work", 192, 8, &g.sph_gravity_work},
      {"external_work", 320, 8, &g.external_work},
      {"damping_energy", 328, 8, &g.damping_energy},
      {"spring_damping_energy", 336, 8, &g.spring_damping_energy},
      {"particle_gravity_work", 3480, 8, &g.particle_gravity_work},
      {"particle_internal_energy", 3488, 8, &g.particle_internal_energy},
      {"particle_contact_work", 3512, 8, &g.particle_contact_damping_energy},
      {"total_heat_input", 3624, 8, &g.total_heat_input},
      {"prescribed_heat_total", 3632, 8, &g.prescribed_heat_total},
      {"contact_energy_sums", 3648, 24, &g.contact},
      {"energy_terms", 3672, 296, &g},
  };
  for (const auto& b : blocks) {
    const Place p = place_of(b.name);
    EXPECT_EQ(p.offset, b.offset) << b.name;
    EXPECT_EQ(p.bytes, b.bytes) << b.name;
    EXPECT_EQ(p.data, b.field) << b.name << " is read into the ledger";
  }
  // The ledger's own block ends where the terms booked anew every step (or
  // kept in the blocks above) begin, and the record keeps its length.
  EXPECT_EQ(energy_terms_dump_bytes, 296u);
  EXPECT_EQ(run_state_bytes(run_state_reals()), 5168u);
}

}  // namespace
