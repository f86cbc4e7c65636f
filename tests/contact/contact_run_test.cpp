// *CONTACT through the binary: two cubes meet, push apart and never pass
// into each other, whatever the thread count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "contact/part_rows.h"
#include "run/kestova_run.h"

using kestova_run::KestovaRun;
using kestova_run::RunResult;

namespace {

using contact_test::part_rows;
using contact_test::PartRow;

}  // namespace

TEST_F(KestovaRun, TwoBlocksMeetAndPushApartWithoutPassingThrough) {
  copy_deck("two_blocks_meet.k", "contact");
  // All threads, each loop sharing its work out however little.
  ::setenv("KESTOVA_THREAD_WORK", "0", 1);
  const RunResult r = run({"i=two_blocks_meet.k"});
  ::unsetenv("KESTOVA_THREAD_WORK");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string part_out = read(folder_ / "part.out");
  const std::vector<PartRow> rows = part_rows(part_out);
  ASSERT_GE(rows.size(), 20u) << part_out;
  double closest = 1e20, lower_z = 0.0;
  for (const PartRow& row : rows) {
    if (row.part == 1) lower_z = row.cz;
    if (row.part == 2) closest = std::min(closest, row.cz - lower_z);
  }
  // The centres start 1.1 apart; touching cubes have them 1.0 apart. The
  // penalty lets the faces overlap a little, never by a cube.
  EXPECT_GT(closest, 0.99) << "the upper cube passed into the lower one";
  EXPECT_LT(closest, 1.01) << "the cubes met";
  const PartRow& lower = rows[rows.size() - 2];
  const PartRow& upper = rows.back();
  ASSERT_EQ(lower.part, 1);
  ASSERT_EQ(upper.part, 2);
  EXPECT_LT(lower.vz, -10.0) << "the lower cube was pushed down";
  EXPECT_GT(upper.vz, lower.vz) << "the cubes move apart at the end";
  EXPECT_NEAR(lower.vz + upper.vz, -20.0, 0.05) << "momentum of equal masses is kept";
  const std::string contact_out = read(folder_ / "contact.out");
  EXPECT_NE(contact_out.find("#%Cubes (1)"), std::string::npos) << contact_out;

  // The same run on one thread writes the same part history.
  ASSERT_EQ(::setenv("OMP_NUM_THREADS", "1", 1), 0);
  const RunResult one = run({"i=two_blocks_meet.k"});
  ::unsetenv("OMP_NUM_THREADS");
  ASSERT_EQ(one.exit_code, 0) << one.output;
  EXPECT_EQ(read(folder_ / "part.out"), part_out) << "results depend on the thread count";
}
