// Faults of deck reading as a user meets them: decks run through the
// kestova executable, checked by exit code, screen and error records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

namespace fs = std::filesystem;
using kestova_run::KestovaRun;
using kestova_run::RunResult;

// An *INCLUDE whose file-name line is blank names no file: it is reported
// as a file that cannot be found, however the deck itself was named.
TEST_F(KestovaRun, BlankIncludeNameIsAMissingFileWhateverTheDeckPath) {
  write("sub/d.k", "*INCLUDE\n\n*END\n");
  const struct {
    std::string folder;  // where the run starts
    std::string deck;    // the i= value
    const char* why;
  } cases[] = {
      {"sub", "d.k", "a bare deck name (the include folder is empty)"},
      {".", "sub/d.k", "a relative deck name"},
      {".", (folder_ / "sub/d.k").string(), "an absolute deck name"},
  };
  for (const auto& c : cases) {
    fs::remove(folder_ / c.folder / "kestova.err");
    const RunResult r = run_in(c.folder, {"i=" + c.deck, "m=4"});
    EXPECT_EQ(r.exit_code, 1) << c.why << "\n" << r.output;
    const std::string err = read(folder_ / c.folder / "kestova.err");
    EXPECT_NE(err.find("#E#INCLUDE#"), std::string::npos) << c.why << "\n" << err;
    EXPECT_NE(err.find("#       2#Can not find file#"), std::string::npos) << c.why << "\n" << err;
  }
}

// A deck named like one of the run's own output files is refused before any
// output file is opened: the deck keeps its text and the run fails.
TEST_F(KestovaRun, DeckNamedLikeAnOutputFileIsRefusedAndKept) {
  const std::string deck = "*NODE\n1,0,0,0\n*END\n";
  const struct {
    std::string file;
    std::vector<std::string> arguments;
    const char* why;
  } cases[] = {
      {"kestova_cfile.k", {"i=kestova_cfile.k", "m=12"}, "the card echo of a deck check"},
      {"kestova.info", {"i=kestova.info"}, "the run report"},
      {"kestova.err", {"i=kestova.err", "m=4"}, "the error file (deleted at start-up)"},
      {"out/kestova.att", {"i=out/kestova.att", "m=4", "o=out"}, "a file in the output folder"},
      {"kestova.bnfo", {"i=./sub/../kestova.bnfo", "m=4"}, "the same file by another path"},
  };
  fs::create_directories(folder_ / "sub");
  for (const auto& c : cases) {
    write(c.file, deck);
    const RunResult r = run(c.arguments);
    EXPECT_EQ(r.exit_code, 1) << c.why << "\n" << r.output;
    EXPECT_NE(r.output.find("is also an output file of this run"), std::string::npos)
        << c.why << "\n" << r.output;
    EXPECT_NE(r.output.find(c.arguments[0].substr(2)), std::string::npos) << c.why << "\n" << r.output;
    EXPECT_EQ(read(folder_ / c.file), deck) << c.why;
  }
}

// A repeat whose expansion cannot fit the card storage is refused at once,
// at its own line, before anything is expanded.
TEST_F(KestovaRun, RepeatBeyondTheCardStorageIsRefusedAtItsLine) {
  write("main.k", "*NODE\n1,0,0,0\n*INCLUDE\nrep.k\n*END\n");
  write("rep.k", "$ an empty block repeated too often\n~repeat 1000000000\n~end_repeat\n");
  const RunResult r = run({"i=main.k", "m=4"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  const std::string err = read(folder_ / "kestova.err");
  EXPECT_NE(err.find("#E#PARAMETER#"), std::string::npos) << err;
  EXPECT_NE(err.find("rep.k#       2#Can not read input (1000000000)#"), std::string::npos) << err;
}

// A block left open at the end of the deck is reported at the line that
// opened it, not at the last line read.
TEST_F(KestovaRun, UnclosedBlocksAreReportedAtTheirOpeningLine) {
  const struct {
    const char* deck;
    const char* record;
    const char* why;
  } cases[] = {
      {"*NODE\n~if 1\n1,0,0,0\n\n\n*END\n", "#E#PARAMETER#d.k#       2#Invalid input format#",
       "an unclosed ~if"},
      {"*NODE\n~if 1\n~end_if\n~if 0\n~if 1\n~end_if\n1,0,0,0\n\n*END\n",
       "#E#PARAMETER#d.k#       4#Invalid input format#", "the outermost one still open"},
      {"*NODE\n1,0,0,0\n~repeat 2\n2,0,0,0\n\n*END\n", "#E#PARAMETER#d.k#       3#Invalid input format#",
       "an unclosed ~repeat"},
  };
  for (const auto& c : cases) {
    write("d.k", c.deck);
    const RunResult r = run({"i=d.k", "m=4"});
    EXPECT_EQ(r.exit_code, 1) << c.why << "\n" << r.output;
    const std::string err = read(folder_ / "kestova.err");
    EXPECT_EQ(err.rfind(c.record, 0), 0u) << c.why << "\n" << err;
  }
}

// A UTF-8 byte-order mark at the start of a deck or of an included file is
// no part of its first line.
TEST_F(KestovaRun, ByteOrderMarkAtTheStartOfAFileIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  write("d.k", mark + "*NODE\n1,0,0,0\n*INCLUDE\ninc.k\n*END\n");
  write("inc.k", mark + "*NODE\n2,1,0,0\n");
  const RunResult r = run({"i=d.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err")) << read(folder_ / "kestova.err");
}

// The last field of a *LOAD_FORCE card is the include transformation in
// force, filled by the reader: a number written there names no
// transformation (it was read as one, past the end of their table).
TEST_F(KestovaRun, LoadForceTransformFieldIsTheReadersOwn) {
  write("d.k",
        "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n"
        "*ELEMENT_SOLID\n1,1,1,2,3,4,5,6,7,8\n*PART\n1,1\n*MAT_ELASTIC\n1,7850,2.1e11,0.3\n"
        "*CURVE\n1\n0,1\n1,1\n*LOAD_FORCE\n0, 5, 3, 1, -1.0e3, 0, 0.0, 0.0, 100000000\n*END\n");
  const RunResult r = run({"i=d.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err")) << read(folder_ / "kestova.err");
}

// A comment line between *FUNCTION and its first card leaves that card a
// card: its quantity words are read as on any other card, not kept as the
// text of an expression line.
TEST_F(KestovaRun, CommentBeforeTheFunctionCardKeepsItsWords) {
  write("d.k",
        "*NODE\n1,0,0,0\n*TIME\n1.0e-3\n*FUNCTION\n# ID, order, integrals, quantities\n"
        "12, 0, 0.0, 0.0, TIME, VELO\n[10.0*min(t/1.0e-5, 1.0)]\n*END\n");
  const RunResult r = run({"i=d.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err")) << read(folder_ / "kestova.err");
}

}  // namespace
