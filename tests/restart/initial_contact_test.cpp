// *INITIAL_CONTACT read into the contact point data of two contact faces
// (nodes 1 2 3 and 4 5 6, two points each), and its refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "state/contact_state.h"
#include "database/model_counts.h"
#include "input/deck_fixture.h"
#include "state/setup_counts.h"
#include "restart/initial_contact.h"
#include "restart/state_deck_text.h"
#include "state/run_control.h"

namespace {

// Checks contact start data in both directions: cards become point data through
// setup_initial_contact, and the two writers turn point data back into cards. Each test calls
// model() first, which parses the cards and then lays out nodes, faces and points by hand in the
// work arrays. Results are read straight from those arrays, or from a deck file written to the
// current folder. The counts and the clock are globals shared with the tested code, so TearDown
// clears them before the next test.
class InitialContactSetup : public DeckTest {
 protected:
  void TearDown() override {
    n_nodes = max_node_uid = 0;
    legacy_contact_count = 0;
    step_clock.time = 0.0;
    contact_count = n_contact_faces = n_contact_points = 0;
    DeckTest::TearDown();
  }
  // Reads the cards, then lays out the model: node ID k is node k.
  void model(const std::string& cards) {
    // With no cards, a one-node deck gives the parser something to read without any contact entry.
    deck(cards.empty() ? "*NODE\n1\n" : "*INITIAL_CONTACT\n" + cards);
    deck_parse_cards();
    n_nodes = max_node_uid = 6;
    // Numbers count from 1. conn holds three nodes per face, and ptr holds each face's first point
    // plus an end entry: face 2 owns points ptr[1] = 3 to ptr[2] - 1 = 4.
    const std::vector<int32_t> u2i = {1, 2, 3, 4, 5, 6}, conn = {1, 2, 3, 4, 5, 6}, ptr = {1, 3, 5};
    db_reserve_ia("ip_node_u2i", 1, u2i.data(), 6);
    db_reserve_ia("ip_node_i2u", 1, u2i.data(), 6);
    contact_count = 1;
    n_contact_faces = 2;
    n_contact_points = 4;
    db_reserve_ia("ip_csup_conn", 1, conn.data(), 6);
    db_reserve_ia("ip_csup_ptr_pene", 1, ptr.data(), 3);
    // Master 0 means that the point touches no face; entries that match nothing must leave it at
    // 0.
    const std::vector<int32_t> masters(4, 0);
    const std::vector<float> pene(4, 0.0f), fvec(12, 0.0f);
    db_reserve_ia("ip_csup_master", 1, masters.data(), 4);
    db_reserve_sa("ip_csup_pene", 1, pene.data(), 4);
    db_reserve_sa("ip_csup_fvec", 1, fvec.data(), 12);
  }
  // Returns the lines a writer put out. The inner scope destroys the DeckFile before the file is
  // read back. An empty file and one that cannot be opened both give an empty list.
  std::vector<std::string> written(const std::function<void(DeckFile&)>& writer) {
    {
      DeckFile deck;
      deck.open("written.k", 11);
      writer(deck);
    }
    std::vector<std::string> lines;
    std::ifstream in("written.k");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static int32_t master(int32_t p) { return ia[ip_csup_master + p - 1]; }
  static float pene(int32_t p) { return sa[ip_csup_pene + p - 1]; }
  // Points count from 1 and components from 0, so force(3, 2) is word 3 * 2 + 2 = 8 of the
  // segment.
  static float force(int32_t p, int c) { return sa[ip_csup_fvec + 3 * (p - 1) + c]; }
};

TEST_F(InitialContactSetup, EntriesFindTheirFacesByFirstNodeSmallestNodeAndSum) {
  // Nodes 1, 3, 2 match face 1 (first node 1, smallest 1, sum 6); 2, 3, 1 start with another node
  // and 1, 2, 4 sum to 7. The entries to be dropped carry values of 9.0, which would show in point
  // 1 or 4 if one were taken.
  model("2, 1, 3, 2, 4, 5, 6, -1.5e-4, 1.0, 2.0, -3.0\n"     // face 1 in another order
        "1, 2, 3, 1, 4, 5, 6, -9.0, 9.0, 9.0, 9.0\n"         // another first node: no face
        "1, 4, 5, 6, 1, 3, 2, -2.5e-4, 0.0, 0.0, 0.5\n"      // face 2's first point
        "2, 4, 5, 6, 2, 3, 1, -9.0, 9.0, 9.0, 9.0\n"         // the touched face: another first node
        "2, 4, 5, 6, 1, 2, 4, -9.0, 9.0, 9.0, 9.0\n");       // touches no face
  setup_initial_contact();
  EXPECT_EQ(master(1), 0);
  EXPECT_EQ(pene(1), 0.0f);
  EXPECT_EQ(master(2), 2);
  EXPECT_EQ(pene(2), -1.5e-4f);
  EXPECT_EQ(force(2, 0), 1.0f);
  EXPECT_EQ(force(2, 2), -3.0f);
  EXPECT_EQ(master(3), 1) << "the touched face listed in another order";
  EXPECT_EQ(force(3, 2), 0.5f);
  EXPECT_EQ(master(4), 0);
  EXPECT_EQ(pene(4), 0.0f);

  // Written back: the points in contact, face nodes in the face's order.
  EXPECT_EQ(written([](DeckFile& d) { write_initial_contact(d, std::vector<int32_t>(6, 1)); }),
            (std::vector<std::string>{
                "*INITIAL_CONTACT",
                "   2       1       2       3       4       5       6 -0.1500E-03  0.1000E+01  0.2000E+01 -0.3000E+01",
                "   1       4       5       6       1       2       3 -0.2500E-03  0.0000E+00  0.0000E+00  0.5000E+00",
            }));
  // Both points in contact involve face 2, as their own or as the touched face, so without node 6
  // not even the keyword line is written.
  EXPECT_TRUE(written([](DeckFile& d) { write_initial_contact(d, {1, 1, 1, 1, 1, 0}); }).empty())
      << "node 6 is not in the state";
}

// Two legacy interfaces: the first acting now (slaves 1 and 2), the second
// from t = 5 (slave 3). Master faces 1 (4 5 6, a triangle) and 2 (3 4 5 6).
TEST_F(InitialContactSetup, LegacyContactsOfTheInterfacesActingNow) {
  model("");
  legacy_contact_count = 2;
  // Each interface has 50 values, with its start and end times at offsets 2 and 3: the first acts
  // from 0 to 1, the second from 5 to 9.
  std::vector<double> rdata(100, 0.0);
  rdata[3] = 1.0;
  rdata[52] = 5.0;
  rdata[53] = 9.0;
  const std::vector<int32_t> ptr = {1, 3, 4}, slaves = {1, 2, 3}, tracked = {1, 2, 1}, masters = {1, 2},
                             faces = {4, 5, 6, 0, 0, 0, 3, 4, 5, 6, 0, 0};
  // Four values per slave, the last being its distance from the face. Slave 3 lies at -0.2, so
  // only its interface's start time keeps it out; the sevens in fdisp would show if a wrong slave
  // were written.
  const std::vector<double> parloc = {0, 0, 0, -0.01, 0, 0, 0, 0.5, 0, 0, 0, -0.2},
                            fdisp = {1.0, 0.0, -2.5e-3, 7, 7, 7, 7, 7, 7};
  db_reserve_ra("ip_cont_rdata", 1, rdata.data(), 100);
  db_reserve_ia("ip_cont_ptr_sn", 1, ptr.data(), 3);
  db_reserve_ia("ip_cont_snode", 1, slaves.data(), 3);
  db_reserve_ia("ip_cont_idface", 1, tracked.data(), 3);
  db_reserve_ia("ip_cont_mface", 1, masters.data(), 2);
  db_reserve_ia("ip_face_1", 1, faces.data(), 12);
  db_reserve_ra("ip_cont_parloc", 1, parloc.data(), 12);
  db_reserve_ra("ip_cont_fdisp", 1, fdisp.data(), 9);
  step_clock.time = 0.5;
  EXPECT_EQ(written([](DeckFile& d) { write_initial_contact_legacy(d, std::vector<int32_t>(6, 1)); }),
            (std::vector<std::string>{
                "*INITIAL_CONTACT_LEGACY",
                "       1       4       5       6       0-0.100E-01 0.100E+01 0.000E+00-0.250E-02",
            }))
      << "slave 2 lies off its face (0.5 above 0); slave 3's interface starts later";
  EXPECT_TRUE(written([](DeckFile& d) { write_initial_contact_legacy(d, {1, 1, 1, 1, 1, 0}); }).empty());
  legacy_contact_count = 0;
}

TEST_F(InitialContactSetup, UnknownNodesAndPointsOutsideTheFaceStop) {
  struct Case {
    const char* card;
    const char* message;
  };
  const Case cases[] = {
      {"1, 1, 2, 3, 4, 5, 9, 0, 0, 0, 0\n", "Invalid node ID"},
      {"3, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0\n", "Invalid value"},
      {"0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0\n", "Invalid value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    // Every case starts from cleared globals and arrays; the framework's own TearDown closes the
    // last one.
    TearDown();
    SetUp();
    model(c.card);
    // The cards were already parsed by model() outside this statement, so it is the set-up that
    // must refuse them. The child process sends its standard output to standard error, the only
    // stream the message is matched against.
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          setup_initial_contact();
        },
        testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
