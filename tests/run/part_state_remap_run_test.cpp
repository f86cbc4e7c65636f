// *REMAP through whole set-ups: a remap between two parts runs, and the
// entries that name no part or an empty source part stop the run.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

class RemapRun : public KestovaRun {
 protected:
  static std::string deck_with(const std::string& extra) {
    std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "run" / "one_hex.k");
    deck.replace(deck.find("*END"), 4, extra + "*END");
    return deck;
  }
};

TEST_F(RemapRun, RemapEntriesAtSetUp) {
  // A second cube of part 2 on nodes of its own, in the place of the first.
  const std::string second =
      "*NODE\n11, 0.0, 0.0, 0.0\n12, 1.0, 0.0, 0.0\n13, 1.0, 1.0, 0.0\n14, 0.0, 1.0, 0.0\n"
      "15, 0.0, 0.0, 1.0\n16, 1.0, 0.0, 1.0\n17, 1.0, 1.0, 1.0\n18, 0.0, 1.0, 1.0\n"
      "*ELEMENT_SOLID\n2, 2, 11, 12, 13, 14, 15, 16, 17, 18\n*PART\n\"Copy\"\n2, 1\n";
  const struct {
    std::string deck;
    int exit_code;
    const char* message;
  } rows[] = {
      {deck_with(second + "*REMAP\n\"Onto the copy\"\n1\n1, 2, 1, 1, 1, 1, 0, 0\n"), 0, ""},
      {deck_with(second + "*REMAP\n\"Unknown target\"\n1\n1, 5, 1, 1, 1, 1, 0, 0\n"), 1, "Invalid part ID"},
      {deck_with("*PART\n\"Empty\"\n2, 1\n*REMAP\n\"From nothing\"\n1\n2, 1, 1, 1, 1, 1, 0, 0\n"), 1,
       "The source part 2 has no solid elements to map from"},
  };
  for (const auto& row : rows) {
    write("deck.k", row.deck);
    const RunResult r = run({"i=deck.k", "m=4"});
    EXPECT_EQ(r.exit_code, row.exit_code) << row.deck << r.output;
    if (row.exit_code != 0) {
      EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
    }
  }
}

}  // namespace
