// Storage of the implicit analyses, grown after the model counts report.
#include <gtest/gtest.h>

#include "database/db_fixture.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"

namespace {

// Measures how far setup_model_counts_report grows named segments. The expected lengths follow
// from the global counts set here: 10 nodes, 3 hexahedra and 2 eigenmodes.
class ImplicitStorage : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    db_init();
    n_nodes = 10;
    for (int32_t& count : element_count) count = 0;
    element_count[family_hexl] = 3;  // three linear hexahedra
    eigenmode_count = 2;
  }
  // These globals outlive the test object, so they are put back before another test in the same
  // process reads them.
  void TearDown() override {
    analysis_type = analysis_explicit;
    eigenmode_count = 0;
    n_nodes = 0;
    element_count[family_hexl] = 0;
    DatabaseTest::TearDown();
  }
  // A segment's length is the start of the next slot minus its own start, so the kind's pointer
  // table needs an entry after the segment measured.
  static int64_t length(const char* name, const char* kind) {
    int64_t first = 0, after = 0;
    db_find_slots(name, first, after, kind);
    const int k = db_kind_index(kind);
    return db_pointer_table[k][first + 1].start - db_pointer_table[k][first].start;
  }
};

TEST_F(ImplicitStorage, SegmentsOfEachAnalysisType) {
  const struct {
    int32_t type;
    int64_t mdata, conn_hexl, sig_hexl, eigvec, volfrc;
    const char* why;
  } cases[] = {
      {analysis_explicit, 0, 0, 0, 0, 0, "an explicit run grows no implicit segment"},
      {analysis_buckling, 120, 24, 144, 60, 0, "buckling: 12 per node, 8 nodes and 6 x 8 stresses per hexahedron"},
      {analysis_topology, 120, 24, 144, 60, 10, "topology optimization adds a volume fraction per node"},
  };
  // Each case grows the segments by its own lengths.
  for (const auto& c : cases) {
    // The database is kept across the cases, so topology starts with what buckling added. Only the
    // difference is compared: mdata grows by 120 each time, not to 120.
    const int64_t before[5] = {length("ip_tri_mdata", "i"), length("ip_tri_conn_hexl", "i"),
                               length("ip_tri_sig_hexl", "r"), length("ip_tri_eigvec", "r"),
                               length("ip_tri_volfrc", "s")};
    analysis_type = c.type;
    setup_model_counts_report();
    EXPECT_EQ(length("ip_tri_mdata", "i") - before[0], c.mdata) << c.why;
    EXPECT_EQ(length("ip_tri_conn_hexl", "i") - before[1], c.conn_hexl) << c.why;
    EXPECT_EQ(length("ip_tri_sig_hexl", "r") - before[2], c.sig_hexl) << c.why;
    // 60 is 10 nodes x 2 eigenmodes x 3 values.
    EXPECT_EQ(length("ip_tri_eigvec", "r") - before[3], c.eigvec) << c.why;
    EXPECT_EQ(length("ip_tri_volfrc", "s") - before[4], c.volfrc) << c.why;
  }
}

}  // namespace
