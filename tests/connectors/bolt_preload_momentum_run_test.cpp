// A pre-stressed generated bolt in a free assembly through the kestova
// executable: the preload is internal, so the model's momentum stays at
// round-off while bolt and nut take equal and opposite loads; the rows are
// the same on several threads and after a restart.
#include <cmath>
#include <map>

#include "run/kestova_run.h"

namespace bolt_preload_momentum_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;

// A generated M12 bolt of 40 mm with its nut and two washers for 20 mm of
// plate, nothing else: the shank's end is pulled with 4.77e8 Pa times its
// 108 mm^2 (51.5 kN), the nut's thread faces pushed back.
const std::string free_bolt = R"(*COMPONENT_BOLT
"Joint"
1, 1, 2, 3, 3, 0, 0
0.012, 0.04, 0.02, 0.002, 0.024, 0.0
*PART
"Bolt"
    1,    1
*PART
"Nut"
    2,    1
*PART
"Washers"
    3,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*CURVE
    5
    0.0, 1.0
    1.0, 1.0
*PRESTRESS_BOLT
"bolt pre-stress"
    3
    1,    2,    5, 4.77e8, 0.0, 0.0
*TIME
   1.0e-4
*OUTPUT
   5.0e-5, 2.0e-6, 5.0e-5
*END
)";

constexpr double preload = 4.77e8 * 1.08e-4;

// part.out: the TOTAL row's momentum stays at round-off of the momentum the
// preload gives the bolt (F t), in every direction; the bolt and the nut
// gain momentum at F and -F along the axis (y), to the area change of the
// loaded faces under the load.
TEST_F(SingleThreadRun, PrestressedBoltKeepsTheMomentumOfAFreeAssembly) {
  write("deck.k", free_bolt);
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "kestova.info").find("  Bolt area                   0.000108\n"), std::string::npos);
  std::map<int, std::vector<std::vector<double>>> parts;  // part ID (0 TOTAL) to its rows
  for (const auto& row : number_rows(read(folder_ / "part.out")))
    if (row.size() == 30) parts[static_cast<int>(row[1])].push_back(row);
  ASSERT_GT(parts[0].size(), 40u);
  for (const auto& row : parts[0]) {
    for (int c = 15; c <= 17; ++c) EXPECT_NEAR(row[c], 0.0, 1e-9 * preload * row[0] + 1e-12) << row[0];
  }
  for (const auto& [id, sign] : {std::pair{1, -1.0}, std::pair{2, 1.0}}) {
    const auto& rows = parts[id];
    ASSERT_GT(rows.size(), 40u);
    const auto& a = rows[1];
    const auto& b = rows.back();
    EXPECT_NEAR((b[16] - a[16]) / (b[0] - a[0]), sign * preload, 0.005 * preload) << "part " << id;
  }
}

// The same rows on one and on several threads; a restart from the dump at
// half time writes the rows of the uninterrupted run.
TEST_F(SingleThreadRun, PrestressedBoltRowsOnThreadCountsAndAfterRestart) {
  write("deck.k", free_bolt);
  ::unsetenv("OMP_NUM_THREADS");
  const auto files = expect_same_histories_on_thread_counts("deck.k", {"part.out", "energy.out"}, 40);
  ::setenv("OMP_NUM_THREADS", "1", 1);
  fs::create_directories(folder_ / "again");
  bring_result_states("threads1", "again");
  const auto r = run_in("again", {"d=../threads1/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"part.out", "energy.out"})
    EXPECT_EQ(number_rows(read(folder_ / "again" / file)), number_rows(files.at(file))) << file;
}

}  // namespace bolt_preload_momentum_run_test
