// Face sets resolved against the face table of two hexahedra side by side.
#include "model/sets/face_sets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "database/identifier_maps.h"
#include "model/split_groups.h"
#include "state/split_counts.h"
#include "input/card_reader.h"
#include "report/output_file_names.h"
#include "input/deck_cards.h"
#include "state/set_counts.h"
#include "model/sets/set_records.h"
#include "numerics/curves/surface_builtins.h"
#include "numerics/topology/mesh_fixture.h"
#include "report/report_files.h"

namespace {

// Resolves *SET_FACE entries, given as corner nodes in user IDs, to indices in the face table and
// checks the arrays, reports and error records that result. SetUp loads the mesh, its node maps
// and the report files; face_set then stores one entry as if read from a deck, and both_passes
// counts, sizes and fills the set arrays. Data passes between these steps through global arrays
// and counters, so the mesh and the entry must be in place before both_passes runs. Report files
// are closed before a test reads them back.
class FaceSets : public TopologyTest {
 protected:
  void SetUp() override {
    TopologyTest::SetUp();
    load_mesh(12, {{2, hex_a}, {2, hex_b}});
    build_tables();
    // Inverse of the node ID map, one slot per user ID up to the highest. IDs that belong to no
    // node keep 0, which is what the unknown node 99 in the error test meets.
    std::vector<int32_t> u2i(static_cast<size_t>(max_node_uid), 0);
    for (int32_t k = 1; k <= 12; ++k) u2i[node_uid(k) - 1] = k;
    put_i("ip_node_u2i", u2i);
    // The names have to be set before open_report_files below, and they point into the test's own
    // folder.
    output_file_names.run_report = file("kestova.info").string();
    output_file_names.binary_report = file("kestova.bnfo").string();
    output_file_names.attention_file = file("kestova.att").string();
    open_report_files(false);
    enter_input_file("deck.k", 1, 1);
  }
  // The command and set counters are globals that outlive the fixture, so they go back to zero
  // here, or the next test would start with a set it never stored.
  void TearDown() override {
    close_report_files();
    command_count[command_set_face] = 0;
    face_set_count = 0;
    TopologyTest::TearDown();
  }
  // One *SET_FACE entry at line 5 of deck.k, without a title.
  static void face_set(int32_t id, const std::vector<int32_t>& corners) {
    // Record layout: set ID, then four user IDs per face, then the end marker. Two faces give 1 +
    // 8 + 1 = 10 integers.
    std::vector<int32_t> record = {id};
    record.insert(record.end(), corners.begin(), corners.end());
    record.push_back(set_end_marker);
    put_i("ip_ikey", record, command_set_face);
    put_i("ip_ipos", {1, 5}, command_set_face);
    const std::string text = std::string(80, ' ') + "*";
    db_reserve_ca("ip_ckey", command_set_face, text.data(), static_cast<int32_t>(text.size()));
    command_count[command_set_face] = 1;
    face_set_count = 1;
  }
  // Pass 1 only yields the total that sizes the list; pass 2 fills it. The pointer array has one
  // slot more than there are sets, so that the last set has an end too.
  static void both_passes() {
    room("ip_face_set_id", "i", 1);
    room("ip_face_set_ptr", "i", 2);
    int32_t total = 0;
    init_face_sets(total, 1);
    room("ip_face_set_list", "i", total);
    init_face_sets(total, 2);
  }
  // The failing run ends its process, so it happens in the child of a death test and leaves this
  // process's arrays alone. The child's error file stays on disk and is read here afterwards.
  std::string errors_of_failing_sets() {
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          both_passes();
        },
        testing::ExitedWithCode(1), "");
    return read(file("kestova.err"));
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(FaceSets, FacesInCardOrderAndTheRecord) {
  // The shared face (given from another corner), then a face of A listed twice.
  face_set(7, {node_uid(3), node_uid(7), node_uid(6), node_uid(2), node_uid(1), node_uid(2),
               node_uid(6), node_uid(5), node_uid(1), node_uid(2), node_uid(6), node_uid(5)});
  // Twelve corners make three faces. The repeated face is kept, so the list has three members and
  // the pointers run from 1 to 4, one past the last.
  both_passes();
  const int32_t shared = face_find_by_nodes(std::vector<int32_t>{2, 3, 7, 6}.data());
  const int32_t side = face_find_by_nodes(std::vector<int32_t>{1, 2, 6, 5}.data());
  ASSERT_NE(shared, 0);
  EXPECT_EQ(std::vector<int32_t>(ia + ip_face_set_list, ia + ip_face_set_list + 3),
            (std::vector<int32_t>{shared, side, side}));
  EXPECT_EQ(std::vector<int32_t>(ia + ip_face_set_ptr, ia + ip_face_set_ptr + 2),
            (std::vector<int32_t>{1, 4}));
  close_report_files();
  EXPECT_NE(read(file("kestova.info")).find("  Number of faces in set      3\n"), std::string::npos);
  const std::string bytes = read(file("kestova.bnfo"));
  std::vector<int32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  // The record is framed by its length in bytes: five integers of four bytes give the 20 at both
  // ends.
  EXPECT_EQ(words, (std::vector<int32_t>{20, 2002, 7, shared, side, side, 20}));
}

TEST_F(FaceSets, FaceTableRecordNamesCornersByUserId) {
  exterior_face_ids();
  close_report_files();
  const std::string bytes = read(file("kestova.bnfo"));
  std::vector<int32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  // Four words besides the corners: the leading length, two header words and the trailing length.
  // Eleven faces would give 4 + 44 = 48 words.
  ASSERT_EQ(words.size(), 4u + 4u * static_cast<size_t>(n_faces));
  EXPECT_EQ(words[1], 1001);
  EXPECT_EQ(words[2], 0);
  for (int32_t f = 1; f <= n_faces; ++f) {
    for (int32_t c = 1; c <= 4; ++c) {
      EXPECT_EQ(words[3 + 4 * (f - 1) + c - 1], node_i2u(face(f, c))) << "face " << f;
    }
  }
  // Checks one corner against the fixture's own numbering, independent of the node_i2u used in the
  // loop.
  EXPECT_EQ(words[3], node_uid(face(1, 1)));
}

// Hexahedron A and a tetrahedron on nodes 2 3 6 9; node 2 is in split group
// 1, whose record names the tetrahedron's triangle 2 3 6. A quadrilateral
// given by the hexahedron's face 2 3 7 6 resolves to the nearer triangle,
// and the set data then name the triangle, its fourth node cleared.
TEST_F(FaceSets, SplitFaceReplacesTheCornersAndClearsTheFourth) {
  // This test's own mesh in place of the fixture's.
  TearDown();
  TopologyTest::SetUp();
  enter_input_file("deck.k", 1, 1);
  std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                             0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 2, 0, 0};
  load_mesh(9, {{2, hex_a}, {1, {2, 3, 6, 9}}}, xyz);
  build_tables();
  std::vector<int32_t> u2i(static_cast<size_t>(max_node_uid), 0);
  for (int32_t k = 1; k <= 9; ++k) u2i[node_uid(k) - 1] = k;
  put_i("ip_node_u2i", u2i);
  open_report_files(false);
  const int32_t triangle = face_find_by_nodes(std::vector<int32_t>{2, 3, 6, 0}.data());
  ASSERT_NE(triangle, 0);
  // Mean of the corners for each face, three values per face in table order. The quadrilateral 2 3
  // 7 6 has its centre at (1, 0.5, 0.5), the triangle 2 3 6 at (1, 1/3, 1/3).
  std::vector<double> centres;
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int32_t corners = face(f, 4) == 0 ? 3 : 4;
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int32_t k = 1; k <= corners; ++k) sum += xyz[3 * (face(f, k) - 1) + c];
      centres.push_back(sum / corners);
    }
  }
  put_r("ip_face_center", centres);
  // Two integers per node; the group of node k sits at 2 * (k - 1) + 1, index 3 for node 2.
  std::vector<int32_t> n2g(18, 0);
  n2g[2 * 1 + 1] = 1;  // node 2, group 1
  put_i("ip_split_n2g", n2g);
  put_i("ip_split_ptr", {1, 2});
  std::vector<int32_t> record(12, 0);
  record[0] = 2;
  record[6] = triangle;
  put_i("ip_split_list", record);
  n_split_groups = 1;
  face_set(5, {node_uid(2), node_uid(3), node_uid(7), node_uid(6)});
  both_passes();
  // TearDown does not reset this counter, so it is cleared before the checks.
  n_split_groups = 0;
  EXPECT_EQ(ia[ip_face_set_list], triangle);
  // Offset 0 holds the set ID, so the four corners of the first face are at offsets 1 to 4.
  EXPECT_EQ(std::vector<int32_t>(ia + ip_ikey[command_set_face] + 1, ia + ip_ikey[command_set_face] + 5),
            (std::vector<int32_t>{node_uid(face(triangle, 1)), node_uid(face(triangle, 2)),
                                  node_uid(face(triangle, 3)), 0}))
      << "the triangle's corners in the face table's order";
}

TEST_F(FaceSets, ErrorsNameTheFaceCard) {
  const struct {
    std::vector<int32_t> corners;
    const char* record;
    const char* why;
  } cases[] = {
      {{node_uid(1), node_uid(2), node_uid(6), 99}, "#E#SET_FACE#deck.k#6,4#Invalid node ID#",
       "an unknown fourth node"},
      {{node_uid(1), node_uid(2), node_uid(11), node_uid(12)},
       "#E#SET_FACE#deck.k#6#Invalid face with nodes: 1001 1002 1011 1012#",
       "a face the table does not hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    face_set(3, c.corners);
    const std::string errors = errors_of_failing_sets();
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors;
    // A fresh fixture for the next case: put_i appends, so a second entry would otherwise land
    // behind the first.
    TearDown();
    SetUp();
  }
}

}  // namespace
