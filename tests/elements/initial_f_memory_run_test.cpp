// The initial deformation gradients (9 values per point) are kept only for
// a model that is given some: without them the run holds no room for them,
// and a model given the identity for one element runs as the one given
// none, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/kestova_run.h"

namespace initial_f_memory_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// The model of block(n) after its mesh.
const std::string rest_of_block =
    "*PART\n\"Block\"\n1, 1\n"
    "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
    "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, -10.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
    "*BC_SYMMETRY\n3, 0, 0, 0, 1.0e-9\n"
    "*TIME\n4.0e-3\n"
    "*OUTPUT\n2.0e-3, 1.0e-4, 0.0\n";

// n x n x n linear hexahedra of 2 m (the Jacobian of every point is the
// identity, its volume exactly 1) striking the plane z = 0 at 10 m/s.
std::string block(int n) {
  const std::string side = std::to_string(n), length = std::to_string(2 * n) + ".0";
  return "*UNIT_SYSTEM\nSI\n"
         "*COMPONENT_BOX\n\"Block\"\n1, 1, " + side + ", " + side + ", " + side + ", 0\n0.0, 0.0, 0.0, " +
         length + ", " + length + ", " + length + "\n" + rest_of_block;
}

// Element 1's eight points: the identity as initial deformation gradient,
// with the volume, stress, strain, history and energy the element has.
std::string identity_states() {
  std::string text;
  for (int point = 1; point <= 8; ++point) {
    text += "*INITIAL_STATE\n1, 2, " + std::to_string(point) + ", 1, 1.0\n";
    text += "1.0, 0.0, 0.0\n0.0, 1.0, 0.0\n0.0, 0.0, 1.0\n";
    text += "0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n";
    for (int card = 0; card < 3; ++card) text += "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n";
  }
  return text;
}

TEST_F(KestovaRun, InitialDeformationGradientsTakeRoomOnlyWhenGiven) {
  // 4 x 4 x 4 elements for the results, 10 x 10 x 10 for the room: there
  // the room of the gradients outweighs what the cards themselves keep.
  for (const int n : {4, 10}) {
    const std::string tag = std::to_string(n);
    write("none" + tag + ".k", block(n) + "*END\n");
    write("identity" + tag + ".k", block(n) + identity_states() + "*END\n");
    for (const std::string& deck : {"none" + tag, "identity" + tag}) {
      const RunResult r = run({"i=" + deck + ".k", "o=" + deck + "/"});
      ASSERT_EQ(r.exit_code, 0) << deck << "\n" << r.output;
    }
  }
  for (const char* file : {"energy.out", "part.out", "kestova_0001.kes", "kestova_0002.kes"}) {
    const std::string none = read(folder_ / "none4" / file);
    EXPECT_FALSE(none.empty()) << file;
    EXPECT_TRUE(read(folder_ / "identity4" / file) == none) << file << " differs with the identity given";
  }
  // The dump holds the work arrays as they are: the gradients given for one
  // element bring the room of all 1,000 (9 x 8 doubles each), which the
  // model given none does not hold.
  const auto none_bytes = fs::file_size(folder_ / "none10" / "kestova_database1.bin");
  const auto identity_bytes = fs::file_size(folder_ / "identity10" / "kestova_database1.bin");
  EXPECT_GE(identity_bytes, none_bytes + 1000 * 9 * 8 * sizeof(double));
}

}  // namespace initial_f_memory_run_test
