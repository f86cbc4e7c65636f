// Output sections through whole runs: a stretched block cut at its
// mid-plane by sampling and face sections, the rows of "section.out", the
// run report, and the sections refused at set-up.
#include <cmath>
#include <map>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// Rows by section ID, in file order: the 21 numbers after time and ID.
std::map<int, std::vector<std::vector<double>>> section_rows(const std::string& text, std::string* first_row) {
  std::map<int, std::vector<std::vector<double>>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (first_row->empty()) *first_row = line;
    std::istringstream fields(line);
    double time;
    int id;
    fields >> time >> id;
    std::vector<double> values;
    for (double v; fields >> v;) values.push_back(v);
    rows[id].push_back(values);
  }
  return rows;
}

TEST_F(KestovaRun, SectionsThroughAStretchedBlock) {
  copy_deck("sections.k", "output");
  const RunResult r = run({"i=sections.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string first;
  const auto rows = section_rows(read(folder_ / "section.out"), &first);
  EXPECT_EQ(first.size(), 296u);
  // At time 0 the block is unloaded: the forces and moments (the first eight
  // numbers) are zero up to the round-off of F = I from the current and
  // reference Jacobians (about 1e-21 against the 1e7 of the stretched block);
  // the area, centre and axes follow exactly.
  EXPECT_EQ(first.substr(0, 23), " 0.000000E+00         1");
  EXPECT_EQ(first.substr(23 + 8 * 13),
            "  0.57600E+01  0.10000E+01  0.10000E+01  0.78868E+00  0.10000E+01  0.00000E+00"
            "  0.00000E+00  0.00000E+00  0.10000E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+01");
  {
    std::istringstream fields(first.substr(23, 8 * 13));
    int count = 0;
    for (double v; fields >> v; ++count) EXPECT_LT(std::fabs(v), 1e-12) << first;
    EXPECT_EQ(count, 8);
  }
  ASSERT_EQ(rows.size(), 3u);
  const size_t last = rows.at(1).size() - 1;
  ASSERT_GT(last, 0u);
  ASSERT_EQ(rows.at(2).size(), rows.at(1).size()) << "one row per section per output";
  for (const int s : {1, 3}) {
    const std::vector<double>& v = rows.at(s)[last];
    ASSERT_EQ(v.size(), 21u);
    EXPECT_GT(v[0], 1e7) << "the block is stretched";
    EXPECT_NEAR(v[3], v[0], 1e-4 * v[0]) << "the force is normal to the section: |F| = F.Z";
    EXPECT_LT(v[4], 1e-6 * v[0]) << "no moment about the centre";
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(v[12 + k], k % 4 == 0 ? 1.0 : 0.0, 1e-12) << "X, Y, Z = e1, e2, e3";
  }
  // Sixteen sampling points: a 6 x 6 grid over the 2 x 2 rectangle, each
  // point standing for 4 / 25; grid points sharing an integration point
  // count once each in the area.
  EXPECT_DOUBLE_EQ(rows.at(1)[last][8], 5.76);
  // The face section sums the nodal forces of the hexahedra below the
  // mid-plane on the four faces of area 4: the same traction as the
  // sampled stress, s = F.Z / A.
  const std::vector<double>& faces = rows.at(2)[last];
  EXPECT_DOUBLE_EQ(faces[8], 4.0);
  const std::vector<double>& dense = rows.at(3)[last];
  EXPECT_NEAR(std::fabs(faces[3]) / faces[8], dense[3] / dense[8], 1e-3 * dense[3] / dense[8]);
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("  SECTION ID                  2\n"
                      "  TITLE                       Faces\n"
                      "  Entity type                 Part\n"
                      "  Entity ID                   1\n"
                      "  Coordinate system ID        1\n"
                      "  Number of faces             4\n"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("  TITLE                       -no title-\n"), std::string::npos);
  EXPECT_NE(read(folder_ / "section.out").find("#%Sampled (1)"), std::string::npos);
}

TEST_F(KestovaRun, SectionsThatCannotBeBuiltAreRefused) {
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } rows[] = {
      {"1, 6, 1, 1, 0.0, 16", "1, 6, 1, 1, 5.0, 16", ""},
      {" 1, 1.0, 1.0, 1.0, 0, 0", " 1, 1.0, 1.0, 7.0, 0, 0", "Output section 1: no element of the selection is cut"},
      {"*OUTPUT_SECTION\n\"Faces\"\n2, 6, 1, 1, 0.0, -1", "*OUTPUT_SECTION\n\"Faces\"\n2, 6, 1, 9, 0.0, -1",
       "Invalid coodinate system ID"},
  };
  for (const auto& row : rows) {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "output" / "sections.k");
    deck.replace(deck.find(row.from), std::string(row.from).size(), row.to);
    write("deck.k", deck);
    const RunResult r = run({"i=deck.k", "m=4"});
    if (std::string(row.message).empty()) {
      EXPECT_EQ(r.exit_code, 0) << "a radius around the origin: " << r.output;
      continue;
    }
    EXPECT_EQ(r.exit_code, 1) << row.to << r.output;
    EXPECT_NE(r.output.find(row.message), std::string::npos) << row.to << r.output;
  }
}

}  // namespace

namespace {

// Two elements stacked along z (0..1 and 1..2): prisms (hexahedra collapsed
// along a ridge) or a hexahedron under a column of tetrahedra.
std::string stacked_deck(const std::string& elements, int target) {
  return "*NODE\n"
         "1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 1.0, 1.0, 0.0\n4, 0.0, 1.0, 0.0\n"
         "5, 0.0, 0.0, 1.0\n6, 1.0, 0.0, 1.0\n7, 1.0, 1.0, 1.0\n8, 0.0, 1.0, 1.0\n"
         "9, 0.0, 0.0, 2.0\n10, 1.0, 0.0, 2.0\n11, 1.0, 1.0, 2.0\n12, 0.0, 1.0, 2.0\n" +
         elements +
         "*PART\n\"Stack\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*COORDINATE_SYSTEM_FIXED\n\"Mid\"\n 1, 0.5, 0.5, 1.0, 0, 0\n 1.0, 0.0, 0.0, 0.0, 1.0, 0.0\n"
         "*OUTPUT_SECTION\n\"Cut\"\n4, 6, 1, 1, 0.0, " +
         std::to_string(target) + "\n*TIME\n1.0e-3\n*END\n";
}

TEST_F(KestovaRun, SectionsOfPrismsOrBesideTetrahedraAreRefused) {
  const struct {
    std::string deck;
    const char* message;
  } rows[] = {
      {stacked_deck("*ELEMENT_LPRISM\n1, 1, 1, 2, 3, 4, 5, 5, 8, 8\n2, 1, 5, 6, 7, 8, 9, 9, 12, 12\n", 16),
       "Output section 4: its elements hold only 0 of the 16 sampling points asked for"},
      {stacked_deck("*ELEMENT_LHEX\n1, 1, 5, 6, 7, 8, 9, 10, 11, 12\n"
                    "*ELEMENT_LTET\n2, 1, 1, 2, 4, 5\n3, 1, 2, 3, 4, 7\n4, 1, 2, 6, 5, 7\n5, 1, 4, 5, 7, 8\n"
                    "6, 1, 2, 4, 5, 7\n",
                    -1),
       "on the side of the face patch is no hexahedron"},
  };
  for (const auto& row : rows) {
    write("deck.k", row.deck);
    const RunResult r = run({"i=deck.k", "m=4"});
    EXPECT_EQ(r.exit_code, 1) << row.deck << r.output;
    EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
  }
}

}  // namespace
