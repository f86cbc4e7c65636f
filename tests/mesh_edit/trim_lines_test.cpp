// *TRIM entries through the set-up's mesh phases: the stored layout of the
// trim lines (points in reverse card order, parts by internal index), the
// seed node moved to a corner, and the entries refused at their field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "mesh_edit/mesh_edit_fixture.h"
#include "mesh_edit/mesh_phase_fixture.h"
#include "mesh_edit/trim_lines.h"
#include "mesh_edit/trim_mesh.h"
#include "model/model_fixture.h"
#include "model/parts/part_tables.h"
#include "model/setup/setup_phases.h"
#include "state/mesh_counts.h"
#include "state/physics_counts.h"
#include "state/run_control.h"

namespace {

class TrimLines : public MeshPhaseTest {
 protected:
  static void set_up_trim() {
    set_up_mesh_through_connectivity_check();
    trim_count = command_count[41];
    setup_trim_lines();
  }
};

// Two parts: a quadratic hexahedron (part 1, corners 1-8, its first
// mid-edge node 9 given) and a linear prism (part 2, nodes 11-16).
std::string trim_deck(const std::string& trims) {
  return R"(*MAT_ELASTIC
1,7800,2e11,0.3
*PART
1,1
*PART
2,1
*NODE
1,0,0,0
2,1,0,0
3,1,1,0
4,0,1,0
5,0,0,1
6,1,0,1
7,1,1,1
8,0,1,1
9,0.5,0,0
11,3,0,0
12,4,0,0
13,4,0,1
14,3,0,1
15,3,1,0.5
16,4,1,0.5
*ELEMENT_QHEX
1,1
1,2,3,4,5,6,7,8,9,0
0,0,0,0,0,0,0,0,0,0
0,0,0,0,0,0,0
*ELEMENT_LPRISM
2,2,11,14,13,12,15,15,16,16
)" + trims;
}

// Entry 1: part 2, seed 9 (mid-edge of element 1), points P1, P2, P3.
// Entry 2: part 1, no seed, two points. The points are stored in reverse
// card order, entry 1 in the lower positions; the mid-edge seed becomes
// corner 1 of its element.
TEST_F(TrimLines, TwoEntriesAreStoredInTheirLayout) {
  read(trim_deck(R"(*TRIM
6,2,9,0.5,0,0,1,0,0
0.1,0.0,0.0
0.2,1.0,0.0
0.3,2.0,0.0
*TRIM
6,1,0,-1.0,0,0,2,0,0
5.0,0.0,0.0
6.0,0.0,0.0
)"));
  set_up_trim();
  ASSERT_EQ(trim_count, 2);
  EXPECT_EQ(segment_ints(ip_trim_ptr_plist, 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(segment_ints(ip_trim_ptr_line, 3), (std::vector<int32_t>{1, 4, 6}));
  EXPECT_EQ(ia[ip_trim_plist], part_u2i(2, 0));
  EXPECT_EQ(ia[ip_trim_plist + 1], part_u2i(1, 0));
  const std::vector<double> points(ra + ip_trim_line, ra + ip_trim_line + 15);
  EXPECT_EQ(points, (std::vector<double>{0.3, 2.0, 0.0, 0.2, 1.0, 0.0, 0.1, 0.0, 0.0, 6.0, 0.0, 0.0, 5.0, 0.0, 0.0}));
  EXPECT_EQ(ia[ip_trim_idata], node_u2i(1, 0)) << "the seed moves to corner 1";
  EXPECT_EQ(ia[ip_trim_idata + 20], 0) << "no seed";
  EXPECT_EQ(ra[ip_trim_rdata], 0.5);
  EXPECT_EQ(ra[ip_trim_rdata + 20], -1.0);
  EXPECT_EQ(ra[ip_trim_rdata + 21], 0.0);
  EXPECT_EQ(ra[ip_trim_rdata + 23], 2.0) << "the direction as given";
  const std::string text = run_report();
  EXPECT_NE(text.find("[ TRIM LINES ]"), std::string::npos) << text;
  EXPECT_NE(text.find("  Seed node ID                9\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0.1000      0.0000      0.0000"), std::string::npos) << text;
}

// Refused entries stop the run at their card and field.
TEST_F(TrimLines, BadEntriesStopAtTheirField) {
  struct Case {
    const char* entry;
    const char* record;
    const char* why;
  } cases[] = {
      {"6,1,11,0,0,0,1,0,0\n0,0,0\n1,1,0\n", "#31,3#The seed node belongs to no quadratic or cubic hexahedron#",
       "a seed only in prisms"},
      {"6,1,99,0,0,0,1,0,0\n0,0,0\n1,1,0\n", "#31,3#Invalid node ID#", "no node 99"},
      {"7,5,0,0,0,0,1,0,0\n0,0,0\n1,1,0\n", "#31,2#Invalid part set ID#", "no part set 5"},
      {"6,7,0,0,0,0,1,0,0\n0,0,0\n1,1,0\n", "#31,2#Invalid part ID#", "no part 7"},
      {"4,1,0,0,0,0,1,0,0\n0,0,0\n1,1,0\n", "#31,1#Invalid entity type#", "an element is no trim entity"},
      {"6,1,0,0,0,0,0,0,0\n0,0,0\n1,1,0\n", "#31,5#Invalid directions#", "a zero direction"},
      {"6,1,0,0,0,0,1,0,0\n0,0,0\n0,0,0\n", "#33,1#Invalid directions#", "a segment of no length"},
      {"6,1,0,0,0,0,1,0,0\n0,0,0\n0,0,3\n", "#33,1#Invalid directions#", "a segment along the direction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    read(trim_deck(std::string("*TRIM\n") + c.entry));
    const std::string records = error_records_of(set_up_trim);
    EXPECT_NE(records.find("#E#TRIM#deck.k#"), std::string::npos) << records;
    EXPECT_NE(records.find(c.record), std::string::npos) << records;
    TearDown();
    SetUp();
  }
}

// Services that count their calls: a step without a due line makes none.
int trim_service_calls = 0;
double counted_volume_ratio(int32_t) { return ++trim_service_calls, 1.0; }
void counted_reset(int32_t, int32_t, double&) { ++trim_service_calls; }
double counted_work(int32_t, int32_t) { return ++trim_service_calls, 0.0; }
void counted_remove(int32_t, int32_t, double) { ++trim_service_calls; }
double counted_elastic(int32_t, int32_t) { return ++trim_service_calls, 0.0; }
void counted_share(int32_t, int32_t, double, double, double) { ++trim_service_calls; }
void counted_surface() { ++trim_service_calls; }

// Until sim_time passes a line's trim time the driver does nothing: it calls
// no service and leaves its work arrays (here filled with 7) alone, and the
// trim times stay. A line is due only when the time is strictly past it.
TEST_F(TrimLines, NoLineDueDoesNothing) {
  read(trim_deck("*TRIM\n6,1,0,0.5,0,0,1,0,0\n0.1,0.0,0.0\n0.2,1.0,0.0\n"));
  set_up_trim();
  ASSERT_EQ(trim_count, 1);
  for (int32_t k = 0; k < n_nodes; ++k) ia[ip_trim_iproj + k] = ia[ip_trim_keep + k] = 7;
  const TrimServices services{counted_volume_ratio, counted_reset, counted_work, counted_remove,
                              counted_elastic, counted_share, counted_surface};
  trim_service_calls = 0;
  for (double t : {0.0, 0.25, 0.5}) {
    step_clock.time = t;
    EXPECT_FALSE(trim_line_due()) << t;
    trim_mesh(services);
  }
  step_clock.time = 0.0;
  EXPECT_EQ(trim_service_calls, 0);
  EXPECT_EQ(ra[ip_trim_rdata], 0.5);
  for (int32_t k = 0; k < n_nodes; ++k) EXPECT_EQ(ia[ip_trim_iproj + k], 7) << k;
  step_clock.time = 0.5000001;
  EXPECT_TRUE(trim_line_due());
  step_clock.time = 0.0;
}

}  // namespace
