// Input the set-up used to take without a word, through the kestova
// executable: what cannot be meant stops the run with an error at its card
// and field; what may be meant runs on with a warning at its card and field
// in the error file and in the attention file.
#include <regex>

#include "run/kestova_run.h"

namespace unmeant_input_messages_run_test {

using kestova_run::replaced_once;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;

std::string deck_file(const std::string& folder, const std::string& name) {
  std::ifstream in(fs::path(KESTOVA_DECKS) / folder / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One cube of steel (the base of the rigid-connector case).
const std::string cube = R"(*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*TIME
1.0e-6
)";

struct Case {
  std::string deck;
  bool error;           // an error (exit not 0) or a warning (exit 0)
  std::string record;   // the record of kestova.err, as a regular expression
  const char* why;
};

TEST_F(SingleThreadRun, UnmeantInputIsReportedAtItsCardAndField) {
  const std::string pendulum = deck_file("connector_verify", "pendulum_revolute.k");
  const std::string trimmed = deck_file("mesh_edit", "trimmed_block.k");
  std::string rebar = deck_file("rebar", "rebar_block.k");
  for (const char* node : {"   21,   0.02,", "   22,   0.10,", "   23,   0.18,"})
    rebar = replaced_once(rebar, std::string(node) + "   0.05,   0.05\n", std::string(node) + "   0.55,   0.05\n");
  rebar = replaced_once(rebar, "   2.0e-3\n", "   1.0e-5\n");
  const std::string refine_tets = deck_file("mesh_edit", "refined_tets.k");
  const std::string refine_card = "    6,    1,    2,    0,    0,  0.0,  0.0,    0\n";
  const Case cases[] = {
      {cube + "*CONNECTOR_RIGID\n\"Missing set\"\n7, 1, 99, 0, 0, 0, 0\n*END\n", true,
       "#E#CONNECTOR_RIGID#deck\\.k#[0-9]+,3#Invalid node set ID \\(99\\)#", "a rigid connector naming no node set"},
      {replaced_once(refine_tets, refine_card, "    6,    1,    0,    0,    0,  0.0,  0.0,    0\n"), true,
       "#E#REFINE#deck\\.k#[0-9]+,3#Refinement level must be 1 or more#", "refinement level 0"},
      {replaced_once(refine_tets, refine_card, "    6,    1,   -2,    0,    0,  0.0,  0.0,    0\n"), true,
       "#E#REFINE#deck\\.k#[0-9]+,3#Refinement level must be 1 or more#", "refinement level -2"},
      {replaced_once(pendulum, "6, 1, 6, 2, 7, 4, 1, 0\n", "6, 2, 6, 2, 7, 4, 1, 0\n"), true,
       "#E#RIGID_BODY_JOINT#deck\\.k#[0-9]+,4#Both ends of the joint are the same rigid body#",
       "a joint of a part with itself"},
      {replaced_once(trimmed, "6, 1, 1, 0.01, 0.0, 0.0, 1.0\n", "6, 1, 101, 0.01, 0.0, 0.0, 1.0\n"), true,
       "#E#TRIM#deck\\.k#[0-9]+,3#The seed node belongs to no quadratic or cubic hexahedron#",
       "a trim seed on a linear hexahedron"},
      // Level 1000 on tetrahedra: only level 2 splits them, so the deck runs
      // as it is, with the warning.
      {replaced_once(refine_tets, refine_card, "    6,    1, 1000,    0,    0,  0.0,  0.0,    0\n"), false,
       "#W#REFINE#deck\\.k#[0-9]+,3#Refinement level above 100: the elements are refined at level 100#",
       "refinement level 1000"},
      {replaced_once(replaced_once(trimmed, "1.8, -1.0, 0.0\n", "9.8, -1.0, 0.0\n"), "1.8, 2.0, 0.0\n", "9.8, 2.0, 0.0\n"),
       false, "#W#TRIM#deck\\.k#[0-9]+,1#The trim line cuts none of the elements of its parts#",
       "a trim line beside the block"},
      {rebar, false, "#W#ELEMENT_REBAR#deck\\.k#[0-9]+,2#No node of the rebar lies in a solid element: it is coupled to nothing#",
       "a rebar beside the block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "out");
    write("deck.k", c.deck);
    const auto r = run({"i=deck.k", "o=out/"});
    if (c.error) {
      EXPECT_NE(r.exit_code, 0) << r.output;
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.output;
    }
    const std::string err = read(folder_ / "out" / "kestova.err");
    EXPECT_TRUE(std::regex_search(err, std::regex(c.record))) << err;
    if (!c.error) {
      const std::string attention = read(folder_ / "out" / "kestova.att");
      // The message (the record's last field) under the command's position.
      const std::string message = c.record.substr(c.record.rfind('#', c.record.size() - 2) + 1);
      const size_t at = attention.find("Warning in command *");
      ASSERT_NE(at, std::string::npos) << attention;
      EXPECT_NE(attention.find(message.substr(0, 20), at), std::string::npos) << attention;
      EXPECT_NE(r.output.find("Attention:"), std::string::npos) << r.output;
    }
  }
}

}  // namespace unmeant_input_messages_run_test
