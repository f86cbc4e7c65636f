// The geometry set-up: transforms, the part grid and the face lists, the
// "[ GEOMETRIES ]" section with its binary records, and the checks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/geometry/geometry_fixture.h"
#include "model/geometry/geometry_selection.h"
#include "model/sets/set_lists.h"
#include "model/geometry/geometry_setup.h"
#include "report/output_file_names.h"
#include "report/report_files.h"
#include "state/run_control.h"

namespace {

// Runs setup_geometry_objects on small meshes and compares what it leaves behind: part grids and
// face lists, transformed parameters, the printed section with its binary records, and the stops
// on bad input. A test first stores its nodes, faces, transforms and objects, then calls the
// set-up, then reads results from the shared arrays ia and ra through the ip_ offsets. The report
// files are opened before the test body and closed by read(), so their content is examined after
// the set-up has written it.
class GeometrySetupTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    set_output_file_names();
    open_report_files(false);
    output_enabled = 1;
  }
  void TearDown() override {
    close_report_files();
    GeometryTest::TearDown();
  }
  // Closing comes first so that buffered output reaches the file. Call this after the set-up has
  // finished reporting; a second read and TearDown simply close again.
  std::string read(const std::string& name) {
    close_report_files();
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<int32_t> segment(int64_t start, int32_t count) {
    return std::vector<int32_t>(&ia[start], &ia[start] + count);
  }
  // A transform entry: translation, a uniform scale, node offset.
  static void add_transform(std::vector<double> translation, double scale, int32_t node_offset) {
    // A transform takes 15 reals: 3 for the translation, 9 for the matrix with the scale on its
    // diagonal, and 3 zeros.
    std::vector<double> reals = translation;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) reals.push_back(r == c ? scale : 0.0);
    reals.insert(reals.end(), {0, 0, 0});
    put_r("ip_transform_rdat", reals);
    put_i("ip_transform_idat", {node_offset, 0, 0, 0, 0});
  }
};

TEST_F(GeometrySetupTest, PartGridAndFaceListsOfAUnitCube) {
  cube_of_triangles(7, 0.3, {0.5, 0.5, 0.5});
  add_geometry(1, geometry_part, {7}, 0, 0, "weld seam");
  add_geometry(2, geometry_box, {0, 0, 0, 0.5, 1, 1});
  setup_geometry_objects();

  const double* box = &ra[ip_geo_list_bbuk];
  for (int d = 0; d < 3; ++d) {
    EXPECT_DOUBLE_EQ(box[d], -0.001) << "widened by 0.001 of the largest extent";
    EXPECT_DOUBLE_EQ(box[d + 3] - box[d], 1.002);
  }
  EXPECT_EQ(segment(ip_geo_list_nbuk, 3), (std::vector<int32_t>{2, 2, 2}))
      << "3 per axis from the cube root and the largest face, 27 > 12 faces: reduced once";
  EXPECT_EQ(segment(ip_geo_buk0, 3), (std::vector<int32_t>{0, 8, 9}));
  // Pointers are 1-based, and a cell ends one before the next cell's pointer. Cell 1 runs from 1
  // to 0 and is empty, cell 2 holds list entries 1 and 2 (faces 5 and 2), and the box's cell 9
  // holds entries 13 to 18.
  EXPECT_EQ(segment(ip_geo_list_ptr, 10), (std::vector<int32_t>{1, 1, 3, 5, 7, 9, 11, 13, 13, 19}))
      << "eight cells of the part (the corner cells 1 and 8 empty), then the box's one cell";
  // The box's cell files six faces: the two in x = 0 and, from each of the four adjoining sides,
  // the triangle whose centre is at x = 1/3. The report counts just the two in x = 0.
  EXPECT_EQ(segment(ip_geo_list, 18),
            (std::vector<int32_t>{5, 2, 10, 1, 11, 8, 9, 6, 12, 3, 7, 4, 10, 9, 7, 6, 4, 1}))
      << "faces by the cell of their centre, decreasing within a cell";
  EXPECT_EQ(geometry_stored_parameter(1, 2), 1.0) << "the part object's own position";
  // An entry takes ten integers with the ID first, so the second object's ID is at index 10.
  EXPECT_EQ(segment(ip_geo_idata, 11)[0], 1);
  EXPECT_EQ(segment(ip_geo_idata, 11)[10], 2);

  const std::string report = read("kestova.info");
  const std::string expected =
      "[ GEOMETRIES ]\n"
      "\n"
      "  GEOMETRY ID                 1\n"
      "  TITLE                       weld seam\n"
      "  Type                        part\n"
      "  Part ID                     7\n"
      "  Number of nodes             1\n"
      "  Number of faces             0\n"
      "\n"
      "  GEOMETRY ID                 2\n"
      "  TITLE                       -no title-\n"
      "  Type                        box\n"
      "  Coordinate system ID        global\n"
      "  x1                          0.0\n"
      "  y1                          0.0\n"
      "  z1                          0.0\n"
      "  x2                          0.5\n"
      "  y2                          1.0\n"
      "  z2                          1.0\n"
      "  Number of nodes             5\n"
      "  Number of faces             2\n"
      "\n";
  EXPECT_EQ(report, expected);

  // Binary records: byte count, key, id, values, byte count.
  const std::string binary = read("kestova.bnfo");
  std::vector<int32_t> words(binary.size() / 4);
  std::memcpy(words.data(), binary.data(), words.size() * 4);
  // The byte count covers the words between the two counts: key, ID and five nodes are 7 words, or
  // 28 bytes. The part has no selected faces and so no 3002 record.
  const std::vector<int32_t> records = {
      12, 3001, 1, 9, 12,                   // the part: the node inside it
      28, 3001, 2, 1, 3, 5, 7, 9, 28,       // the box: nodes at x <= 0.5
      16, 3002, 2, 9, 10, 16,               // its exterior faces in x = 0
  };
  EXPECT_EQ(words, records);
}

TEST_F(GeometrySetupTest, PartObjectVolumeBoxAndPartSetServices) {
  cube_of_triangles(7);
  // Stored first so that the part, with ID 1, is entry 2. Confusing an ID with an entry position
  // would then show in the checks below.
  add_geometry(5, geometry_sphere, {9, 9, 9, 1});
  add_geometry(1, geometry_part, {7});
  setup_geometry_objects();
  int32_t id = 1, type = 0;
  double v[16];
  geometry_find(id, type, v, 1);
  // The two triangles in x = 1 contribute 1 * 1 * 0.5 each. Those in x = 0 have centre x = 0 and
  // the rest have normal x = 0, so the sum is 1.
  EXPECT_DOUBLE_EQ(geometry_shape_volume(v, type), 1.0)
      << "centre x times normal x times area over the filed faces";
  float lo[3], hi[3];
  double sum = 0.0;
  // The cell offset of entry 2 skips the sphere's cell, and the pointer found there gives the
  // part's first list position. Its twelve faces then run without a gap to first + 11.
  const int32_t first = ia[ip_geo_list_ptr + ia[ip_geo_buk0 + 1]];
  face_list_extent(&ia[ip_geo_list], &ra[ip_face_center], &ra[ip_face_norm], &ra[ip_face_area],
                   &ia[ip_face_1], &ia[ip_face_ext], &ra[ip_node_coord], first, first + 11, lo, hi, sum);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(lo[d], 0.0f);
    EXPECT_EQ(hi[d], 1.0f);
  }
  EXPECT_DOUBLE_EQ(sum, 1.0);
  geometry_bounding_box(v, type, lo, hi);
  EXPECT_FLOAT_EQ(lo[0], -0.001f) << "the part's grid box";
  EXPECT_FLOAT_EQ(hi[2], 1.001f);

  ASSERT_TRUE(part_set_geometry.find && part_set_geometry.inside);
  EXPECT_EQ(part_set_geometry.find(1), 2) << "entry position of the object";
  EXPECT_EQ(part_set_geometry.find(3), 0) << "unknown";
  const double centre[3] = {0.5, 0.5, 0.5}, far[3] = {5, 5, 5};
  EXPECT_TRUE(part_set_geometry.inside(2, centre));
  EXPECT_FALSE(part_set_geometry.inside(2, far));

  ra[ip_geo_rdata] = 3.0;
  ra[ip_geo_rdata + 1] = 4.0;
  geometry_reset_step();
  EXPECT_EQ(ra[ip_geo_rdata], 3.0) << "the reference value stays";
  EXPECT_EQ(ra[ip_geo_rdata + 1], 0.0) << "the step's value is cleared";
  // The hooks are held in a global that outlives the test, so they are emptied here.
  part_set_geometry = PartSetGeometry{};
}

TEST_F(GeometrySetupTest, TransformsScaleLengthsNotTheInnerRadius) {
  set_nodes({0, 0, 0});
  add_transform({1, 0, 0}, 2.0, 1000);
  add_geometry(1, geometry_sphere, {0, 0, 0, 1, 0.5}, 0, 1);
  add_geometry(2, geometry_plane, {0, 0, 1, 0, 0, 1, 1e-6}, 0, 1);
  setup_geometry_objects();
  // The scale is applied before the translation: 2 * 0 + 1 = 1, while the reverse order would give
  // 2.
  EXPECT_EQ(geometry_stored_parameter(1, 1), 1.0) << "centre moved";
  EXPECT_EQ(geometry_stored_parameter(1, 4), 2.0) << "R doubled";
  EXPECT_EQ(geometry_stored_parameter(1, 5), 0.5) << "the inner radius is not scaled";
  EXPECT_EQ(geometry_stored_parameter(2, 3), 2.0) << "plane point moved";
  EXPECT_EQ(geometry_stored_parameter(2, 6), 1.0) << "the normal is turned, not scaled";
}

TEST_F(GeometrySetupTest, AxisChecksStopTheRun) {
  set_nodes({0, 0, 0});
  struct Case {
    int32_t type;
    std::vector<double> params;
    const char* regex;
  };
  // Parameters 1 to 6 are the two axis points, so for the efp type R1 is the seventh and R2 the
  // eighth, which is the 8 in the message. The last three cases repeat one point, giving an axis
  // of zero length.
  const Case cases[] = {
      {geometry_efp, {0, 0, 0, 0, 0, 10, 3, 2, 4},
       "GEOMETRY_EFP at line 11,8(.|\n)*R2 must be larger than R1"},
      {geometry_efp, {0, 0, 0, 0, 0, 0.1, 1, 2, 4}, "GEOMETRY_EFP at line 11,8(.|\n)*R2 is too small"},
      {geometry_pipe, {1, 2, 3, 1, 2, 3, 2, 1}, "GEOMETRY_CYLINDER at line 11,1(.|\n)*Invalid geometry definition"},
      {geometry_specimen, {1, 2, 3, 1, 2, 3, 2, 1},
       "GEOMETRY_SPECIMEN at line 11,1(.|\n)*Invalid geometry definition"},
      {geometry_efp, {1, 2, 3, 1, 2, 3, 1, 2, 4}, "GEOMETRY_EFP at line 11,1(.|\n)*Invalid geometry definition"},
  };
  for (const Case& c : cases) {
    EXPECT_DB_STOP(
        {
          add_geometry(1, c.type, c.params);
          setup_geometry_objects();
        },
        c.regex);
  }
}

TEST_F(GeometrySetupTest, UnknownPartStops) {
  cube_of_triangles(7);
  add_geometry(1, geometry_part, {8});
  EXPECT_DB_STOP(setup_geometry_objects(), "GEOMETRY_PART at line 11,1(.|\n)*Invalid part ID");
}

TEST_F(GeometrySetupTest, PartWithoutExteriorFacesGetsNoGrid) {
  cube_of_triangles(7);
  for (int32_t f = 1; f <= n_faces; ++f) ia[ip_face_ext + f - 1] = 0;
  add_geometry(1, geometry_part, {7});
  add_geometry(2, geometry_box, {5, 5, 5, 6, 6, 6});
  setup_geometry_objects();
  // Without a grid the part takes no cells, so the box's cell offset is still 0. No face lies near
  // the box either, which leaves both pointers at 1.
  EXPECT_EQ(segment(ip_geo_list_nbuk, 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(segment(ip_geo_buk0, 3), (std::vector<int32_t>{0, 0, 1})) << "the part owns no cell";
  EXPECT_EQ(segment(ip_geo_list_ptr, 2), (std::vector<int32_t>{1, 1})) << "the box's empty cell";
  const std::string report = read("kestova.info");
  EXPECT_NE(report.find("  Number of nodes             0\n"), std::string::npos);
}

}  // namespace
