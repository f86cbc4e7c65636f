// "merge.out" of a model whose only tie is the automatic merge of a region
// refined by *REFINE, through the kestova executable: its column header in a
// fresh run, its rows on several threads and after a restart.
#include "run/kestova_run.h"

namespace refined_merge_rows_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;

// Two cubes, one refined and tied to the other by the automatic merge, moving
// and spinning as one; a restart dump at half time.
std::string refined_pair() {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "mesh_edit" / "refined_hexes.k");
  std::stringstream text;
  text << in.rdbuf();
  return kestova_run::replaced_once(text.str(), "   1.0e-5, 1.0e-6, 0\n", "   1.0e-5, 1.0e-6, 1.0e-5\n");
}

// The title block names the refined region; the column header of the rows
// follows it, as for a deck's own *MERGE (it was left out when the deck had
// none), then the rows.
TEST_F(SingleThreadRun, AutomaticMergeWritesItsColumnHeader) {
  write("deck.k", refined_pair());
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string text = read(folder_ / "merge.out");
  const size_t title = text.find("#%refined region merged to base mesh (1)");
  const size_t names = text.find("#    time    |   id    |     fx     |     fy     |     fz     |   force    |");
  const size_t first_row = text.find("\n 0.000000E+00         1");
  ASSERT_NE(title, std::string::npos) << text;
  ASSERT_NE(names, std::string::npos) << text;
  ASSERT_NE(first_row, std::string::npos) << text;
  EXPECT_LT(title, names);
  EXPECT_LT(names, first_row);
  EXPECT_NE(text.find("#. Time"), std::string::npos);
  EXPECT_GT(number_rows(text).size(), 15u);
}

// The same rows on one and on several threads; a restart from the dump at
// half time writes the rows of the uninterrupted run (it wrote no merge.out
// rows after the restart).
TEST_F(SingleThreadRun, AutomaticMergeRowsOnThreadCountsAndAfterRestart) {
  write("deck.k", refined_pair());
  ::unsetenv("OMP_NUM_THREADS");
  const auto files = expect_same_histories_on_thread_counts("deck.k", {"merge.out", "energy.out", "part.out"}, 15);
  ::setenv("OMP_NUM_THREADS", "1", 1);
  fs::create_directories(folder_ / "again");
  bring_result_states("threads1", "again");
  const auto r = run_in("again", {"d=../threads1/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"merge.out", "energy.out", "part.out"})
    EXPECT_EQ(number_rows(read(folder_ / "again" / file)), number_rows(files.at(file))) << file;
}

}  // namespace refined_merge_rows_run_test
