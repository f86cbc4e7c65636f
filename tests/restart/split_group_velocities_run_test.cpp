// A velocity from a state file for a node of a split group: every copy of
// the node (one per element of a splitting material around it) starts with
// it, as the copies of one point move together until they separate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "restart/record_file.h"
#include "run/kestova_run.h"

namespace split_group_velocities_run_test {

using namespace kestova_run;

class SplitGroupVelocities : public PassiveKestovaRun {};

// Two 1 mm hexahedra of a splitting steel (strength far above any stress)
// sharing the face x = 1 mm, nodes 5 to 8; each element has its own copy
// of those nodes.
constexpr const char* split_pair = R"(*NODE
1, 0, 0, 0
2, 0, 0.001, 0
3, 0, 0.001, 0.001
4, 0, 0, 0.001
5, 0.001, 0, 0
6, 0.001, 0.001, 0
7, 0.001, 0.001, 0.001
8, 0.001, 0, 0.001
9, 0.002, 0, 0
10, 0.002, 0.001, 0
11, 0.002, 0.001, 0.001
12, 0.002, 0, 0.001
*ELEMENT_SOLID
1, 1, 1, 5, 6, 2, 4, 8, 7, 3
2, 1, 5, 9, 10, 6, 8, 12, 11, 7
*PART
1, 5
*MAT_JC
"steel"
    5, 7850.0, 2.0e11, 0.3, 5, 0, 0, 0
    3e8, 0, 1, 0, 0, 300, 1800, 1
*PROP_DAMAGE_CL_ANISOTROPIC
"strong, splitting by strain"
    5, 2, 0, 0, 0
    1e17, 1e17, 1e17, 0
*INCLUDE_BINARY
velocities.bin
*TIME
1.0e-7
*END
)";

TEST_F(SplitGroupVelocities, EveryCopyOfTheNodeTakesTheVelocity) {
  {
    // A kind-1 state file with one velocity block: node 7 at 2 m/s along z.
    RecordFile f;
    ASSERT_TRUE(f.open_write((folder_ / "velocities.bin").string(), 12));
    const int32_t kind = 1, header[2] = {1002, 1}, id = 7;
    const double v[3] = {0.0, 0.0, 2.0};
    const RecordItem records[][1] = {{record_item(kind)}, {{header, sizeof header}}, {record_item(id)}, {{v, sizeof v}}};
    for (const auto& r : records) ASSERT_TRUE(f.write(r));
  }
  write("deck.k", split_pair);
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // part.out, TOTAL row at time 0: momentum z (column 17) of the two
  // copies of node 7, each an eighth of a 1 mm^3 steel element.
  const std::vector<std::vector<double>> rows = number_rows(read(folder_ / "part.out"));
  ASSERT_FALSE(rows.empty());
  const std::vector<double>& total = rows[1];
  ASSERT_EQ(total[0], 0.0);
  ASSERT_EQ(total[1], 0.0) << "the TOTAL row";
  const double copy_mass = 7850.0 * 1e-9 / 8.0;
  EXPECT_NEAR(total[17], 2.0 * copy_mass * 2.0, 1e-4 * copy_mass);
  EXPECT_NEAR(total[15], 0.0, 1e-12);
}

}  // namespace split_group_velocities_run_test
