// *CONTACT through the binary: two cubes meet, push apart and never pass
// into each other, whatever the thread count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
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

namespace {

// A steel plate of n x n x 2 hexahedra of 1 mm under one of n x n x 6,
// shifted by a third of an element, pressed onto it while it slides along
// x: friction from a function of the sliding speed, wear on both sides
// from a curve. Some 4n^2 contact faces, so that the faces of the point
// search are shared out in several blocks to every thread; the thick upper
// plate keeps the contact for a few microseconds.
std::string sliding_plates_deck(int n, int steps) {
  std::ostringstream deck;
  deck << "$ Two plates pressed together and sliding\n*UNIT_SYSTEM\nSI\n*NODE\n";
  const int layers[2] = {2, 6};
  const int first_node[2] = {1, 1 + (n + 1) * (n + 1) * (layers[0] + 1)};
  auto node = [&](int block, int a, int b, int c) { return first_node[block] + a + (n + 1) * (b + (n + 1) * c); };
  for (int block = 0; block < 2; ++block) {
    const double shift = block == 0 ? 0.0 : 0.00033;
    const double bottom = block == 0 ? -0.001 * layers[0] : 0.0;
    for (int k = 0; k <= layers[block]; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
          deck << node(block, i, j, k) << ", " << 0.001 * i + shift << ", " << 0.001 * j + shift << ", "
               << bottom + 0.001 * k << "\n";
  }
  deck << "*ELEMENT_SOLID\n";
  int element = 0;
  for (int block = 0; block < 2; ++block)
    for (int k = 0; k < layers[block]; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          deck << ++element << ", " << block + 1 << ", " << node(block, i, j, k) << ", " << node(block, i + 1, j, k)
               << ", " << node(block, i + 1, j + 1, k) << ", " << node(block, i, j + 1, k) << ", "
               << node(block, i, j, k + 1) << ", " << node(block, i + 1, j, k + 1) << ", "
               << node(block, i + 1, j + 1, k + 1) << ", " << node(block, i, j + 1, k + 1) << "\n";
  const double end = steps * 0.85e-3 / 5800.0;
  deck << "*PART\n\"Lower plate\"\n1, 1\n*PART\n\"Upper plate\"\n2, 1\n"
       << "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
       << "*INITIAL_VELOCITY\n6, 2, 3.0, 0.0, -2.0, 0, 0, 0\n0, 0, 0, 0, 0, 0\n"
       << "*CURVE\n7\n0.0, 1.0e-9\n1.0, 2.0e-9\n*FUNCTION\n8\n0.2+0.01*vtang\n"
       << "*CONTACT\n\"Plates\"\n1\n6, 1, 6, 2, crv(8), 0.0, 0.0, 0.0\n0, 0.0, 0, 0, 0.0, 0.0, 0.0\n"
       << "7, 7, 0, 0.0, 0, 0\n"
       << std::setprecision(4) << "*TIME\n" << end << "\n*OUTPUT\n" << end / 2 << ", " << end / 20
       << ", 1.0\n*END\n";
  return deck.str();
}

}  // namespace

// The contact point search shares the contact faces out over the team; the
// forces, sums and histories are the same bytes on one to four threads.
TEST_F(KestovaRun, SlidingPlatesContactAlikeOnOneToFourThreads) {
  write("plates.k", sliding_plates_deck(12, 30));
  const std::vector<std::string> files = {"energy.out", "contact.out", "part.out", "kestova_0001.kes"};
  std::vector<std::string> first;
  for (int threads : {1, 2, 3, 4}) {
    SCOPED_TRACE(threads);
    ::setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    ::setenv("KESTOVA_THREAD_WORK", "0", 1);
    const std::string out = "threads" + std::to_string(threads);
    const RunResult r = run({"i=plates.k", "o=" + out + "/"});
    ::unsetenv("OMP_NUM_THREADS");
    ::unsetenv("KESTOVA_THREAD_WORK");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (size_t k = 0; k < files.size(); ++k) {
      const std::string text = read(folder_ / out / files[k]);
      if (threads == 1) {
        first.push_back(text);
        continue;
      }
      EXPECT_TRUE(text == first[k]) << files[k] << " differs between 1 and " << threads << " threads";
    }
  }
  // The plates pressed and slid on each other for several rows: contact
  // forces along x (friction) and z, friction work.
  const std::vector<std::vector<double>> rows = kestova_run::number_rows(first[1]);
  ASSERT_GE(rows.size(), 10u) << first[1];
  int pressed = 0;
  for (const std::vector<double>& row : rows)
    if (row.size() > 6 && row[2] > 0.0 && row[4] > 0.0) ++pressed;
  EXPECT_GE(pressed, 5) << first[1];
  EXPECT_GT(rows.back()[6], 0.0) << "no friction work\n" << first[1];
  EXPECT_FALSE(first[3].empty()) << "no result state";
}
