// User IDs up to the largest 32-bit value through the kestova executable:
// sparse IDs cost what the model holds, not what its largest ID spans, and
// an ID the system cannot hold is refused at its card.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::number_rows;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// A unit steel cube of the given node and element IDs moving at 1 m/s, the
// speed given by a function of ID 2e9.
std::string sparse_id_cube(const std::vector<int64_t>& nodes, int64_t element) {
  const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  std::string deck = "*NODE\n";
  for (int k = 0; k < 8; ++k) {
    deck += std::to_string(nodes[static_cast<size_t>(k)]) + ", " + std::to_string(corners[k][0]) +
            ", " + std::to_string(corners[k][1]) + ", " + std::to_string(corners[k][2]) + "\n";
  }
  deck += "*ELEMENT_SOLID\n" + std::to_string(element) + ", 1";
  for (const int64_t n : nodes) deck += ", " + std::to_string(n);
  // The velocity comes from a function of ID 2e9.
  return deck +
         "\n*PART\n1, 1\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n*FUNCTION\n2000000000\n1.0\n"
         "*INITIAL_VELOCITY\n100, 0, fcn(2000000000), 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, "
         "0.0, 0.0\n"
         "*TIME\n5.0e-4\n*OUTPUT\n5.0e-4, 1.0e-4, 1.0\n*OUTPUT_NODE\n0, " +
         std::to_string(nodes[7]) + "\n*END\n";
}

TEST_F(KestovaRun, SparseIdsUpToTheTypesLimitRunInLittleMemory) {
  const struct {
    std::vector<int64_t> nodes;
    int64_t element;
    const char* why;
  } cases[] = {
      {{1, 2, 3, 4, 5, 100000000, 2000000000, 2147483647},
       2147483647,
       "node and element IDs at the largest 32-bit value"},
      {{100000001, 100000002, 100000003, 100000004, 100000005, 100000006, 100000007, 100000008},
       1500000000,
       "one hexahedron with IDs near 1e8 and an element ID of 1.5e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    write("deck.k", sparse_id_cube(c.nodes, c.element));
    const RunResult r = run({"i=deck.k", "o=out"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // A map over the ID range would take gigabytes.
    EXPECT_LT(r.peak_kb, 300 * 1024) << "peak memory of the run";
    const std::string info = read(folder_ / "out" / "kestova.info");
    EXPECT_NE(info.find("[ NUMBER OF NODES ]\n\n  8\n"), std::string::npos) << info;
    EXPECT_NE(info.find("  " + std::to_string(c.element) + " "), std::string::npos)
        << "the element is listed by its ID\n"
        << info;
    // Node 8's history rows hold its ID apart from the time.
    const auto nodes = number_rows(read(folder_ / "out" / "node.out"));
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_EQ(nodes.back()[1], static_cast<double>(c.nodes[7]));
    EXPECT_NEAR(nodes.back()[8], 1.0, 1e-9) << "x-velocity";
    // Kinetic energy of 7850 kg at 1 m/s, through the run.
    const auto rows = number_rows(read(folder_ / "out" / "energy.out"));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_NEAR(rows.back()[7], 3925.0, 1e-6 * 3925.0) << "kinetic energy of the deformable bodies";
  }
}

TEST_F(KestovaRun, IdsTheSystemCannotHoldAreRefusedAtTheirCard) {
  const struct {
    std::string deck;
    std::string include;
    std::string record;
    const char* why;
  } cases[] = {
      {"*INCLUDE\ninc.k\n0, 0, 0, 1000, 0, 0, 0, 0\n*NODE\n1, 1, 0, 0\n*END\n",
       "*NODE\n2147483000, 0, 0, 0\n", "#E#NODE#inc.k#2,1#Invalid input format#",
       "the include's node offset moves an ID past the largest 32-bit value"},
      {"*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n2147483647, 0, 0, 1\n"
       "*ELEMENT_QTET\n1, 1\n1, 2, 3, 2147483647, 0, 0, 0, 0, 0, 0\n"
       "*PART\n1, 1\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n*TIME\n1.0e-5\n*END\n",
       "", "#E#NODE#deck.k#5,1#Invalid node ID (2147483647)#",
       "the six edge nodes the set-up generates would take IDs past the largest node ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    write("deck.k", c.deck);
    if (!c.include.empty()) write("inc.k", c.include);
    const RunResult r = run({"i=deck.k", "o=out", "m=4"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(read(folder_ / "out" / "kestova.err").find(c.record), std::string::npos)
        << read(folder_ / "out" / "kestova.err");
  }
  // With room for them above the largest ID, the generated nodes are found
  // by their IDs in the sorted node map.
  write("deck.k",
        "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n2147483000, 0, 0, 1\n"
        "*ELEMENT_QTET\n1, 1\n1, 2, 3, 2147483000, 0, 0, 0, 0, 0, 0\n"
        "*PART\n1, 1\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n*TIME\n1.0e-5\n"
        "*OUTPUT\n1.0e-5, 1.0e-6, 1.0\n*OUTPUT_NODE\n0, 2147483006\n*END\n");
  fs::remove_all(folder_ / "out");
  const RunResult r = run({"i=deck.k", "o=out"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "out" / "kestova.info").find("[ NUMBER OF NODES ]\n\n  10\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ / "out" / "node.out"));
}

}  // namespace
