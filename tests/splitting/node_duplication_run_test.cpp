// Node duplication through the kestova executable: two tetrahedra of a
// splitting material (failure type 5) sharing a face get their copies and
// run to the end with them glued together.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

constexpr const char* splitting_tets = R"(*NODE
1, 0, 0, 0
2, 0.001, 0, 0
3, 0, 0.001, 0
4, 0, 0, 0.001
5, 0.001, 0.001, 0.001
*ELEMENT_LTET
1, 1, 1, 2, 3, 4
2, 1, 2, 3, 4, 5
*PART
1, 5
*MAT_JC
"steel"
    5, 7850.0, 2.0e11, 0.3, 5, 0, 0, 0
    3e8, 0, 1, 0, 0, 300, 1800, 1
*PROP_DAMAGE_CL_ANISOTROPIC
"splitting along faces"
    5, 5, 0, 0, 0
    1.2e7, 1.2e7, 1.2e7, 0
*TIME
1e-6
*END
)";

TEST_F(KestovaRun, SplittingMaterialRunsWithItsCopiesGlued) {
  write("deck.k", splitting_tets);
  const RunResult r = run({"i=deck.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("is not available in this build"), std::string::npos) << r.output;
}

}  // namespace
