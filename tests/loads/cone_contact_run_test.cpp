// A block dropped onto exact cones (cylinder components without divisions)
// through the kestova executable: the cone contact's penalty energy is
// booked as contact elastic energy, so the balance of energy.out stays at
// the block's kinetic energy through the contact, and the block bounces off
// with no more kinetic energy than it came with, whether it lands on the
// side of a cylinder or on the narrow end cap of a truncated cone.
#include <algorithm>
#include <cmath>
#include <string>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::number_rows;
namespace fs = std::filesystem;

class ConeDropRun : public KestovaRun {};

TEST_F(ConeDropRun, BalanceStaysFlatAndTheBlockBouncesOff) {
  const std::string side_cylinder = "0.0, -0.05, 0.0, 0.0, 0.05, 0.0, 0.02\n";
  struct Case {
    const char* cone;
    const char* why;
  } cases[] = {
      {"0.0, -0.05, 0.0, 0.0, 0.05, 0.0, 0.02\n", "on the side of a cylinder along y"},
      {"0.0, 0.0, -0.05, 0.0, 0.0, 0.02, 0.03, 0.005\n",
       "on the narrow cap of a cone along z: nodes entering through the cap leave through it"},
  };
  const double kinetic = 0.5 * 7850.0 * 8e-6 * 50.0 * 50.0;  // 78.5 J
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string deck = read(fs::path(KESTOVA_DECKS) / "loads" / "cone_drop.k");
    deck.replace(deck.find(side_cylinder), side_cylinder.size(), c.cone);
    const std::string out = "drop_out";
    fs::remove_all(folder_ / out);
    write("drop.k", deck);
    const auto result = run({"i=drop.k", "o=" + out + "/"});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    // energy.out: time, 25 columns; 7 the deformable kinetic energy, 14 the
    // contact elastic energy, 25 the balance.
    const auto energy = number_rows(read(folder_ / out / "energy.out"));
    ASSERT_GT(energy.size(), 30u);
    double most_contact = 0.0;
    for (const auto& row : energy) {
      ASSERT_EQ(row.size(), 26u);
      EXPECT_NEAR(row[25], kinetic, 0.01 * kinetic) << "balance at time " << row[0];
      EXPECT_LT(row[7], 1.01 * kinetic) << "kinetic energy at time " << row[0];
      most_contact = std::max(most_contact, row[14]);
    }
    EXPECT_GT(most_contact, 0.5 * kinetic) << "the block's energy goes into the penalty springs and back";
    EXPECT_EQ(energy.back()[14], 0.0) << "contact over by the end";
    EXPECT_GT(energy.back()[7], 0.95 * kinetic) << "an elastic bounce gives back the kinetic energy";
    // node.out of the block's lower corner: the z velocity (column 10)
    // turned from -50 m/s to upwards.
    const auto node = number_rows(read(folder_ / out / "node.out"));
    ASSERT_GT(node.size(), 30u);
    EXPECT_DOUBLE_EQ(node.front()[10], -50.0);
    EXPECT_GT(node.back()[10], 25.0);
  }
}

}  // namespace
