// Rows of "node.out" and "element.out", the damage lists and the launcher
// summary, on small hand-built models.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "database/model_fixture.h"
#include "database/history_tables.h"
#include "model/sets/output_lists.h"
#include "output/damage_list.h"
#include "output/launcher_summary.h"
#include "output/node_element_history.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "output/result_output.h"
#include "state/particle_counts.h"
#include "database/work_arrays.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace {

// One material of type t, keeping `length` history values per point with
// its damage at position 1 and, unless 0, its plastic strain at `plastic`.
void one_material(int32_t t, int32_t length, int32_t plastic) {
  // The his_ tables are indexed by material type, not by material number, so a test must also
  // store t in ip_mat_type for its material to find these entries.
  n_parts = n_materials = 1;
  his_length[t] = length;
  his_pos_damage[t] = 1;
  his_pos_plastic_strain[t] = plastic;
}

// Fixture that directs the output names into the test's own folder and puts the global counts,
// times and switches back afterwards, so that one test's model does not show up in the rows of the
// next.
class HistoryRows : public ModelTest {
 protected:
  // The base set-up comes first because folder() relies on it, and the prefix must be assigned
  // before set_output_file_names derives the names from it.
  void SetUp() override {
    ModelTest::SetUp();
    output_prefix = folder().string();
    set_output_file_names();
    step_clock.time = 0.0;
  }
  // Clearing the prefix is not enough: the names are rebuilt from it, or later tests would still
  // write to this folder. output_enabled goes back to 1 because the launcher test turns it off.
  void TearDown() override {
    output_node_count = output_element_count = 0;
    result_output_count = 0;
    step_clock.time = end_time = 0.0;
    n_domain_particles = n_sph_particles = 0;
    output_enabled = 1;
    output_prefix.clear();
    set_output_file_names();
    ModelTest::TearDown();
  }
  std::filesystem::path folder() const { return file(""); }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A 2 x 2 x 2 block of unit linear hexahedra (27 nodes, user IDs 101 to
  // 127), all of part 1, eight points each; damage at position 1 of a
  // history of 2 values.
  void hex_block() {
    n_nodes = 27;
    std::vector<int32_t> ids;
    std::vector<double> coords;
    for (int k = 0; k <= 2; ++k)
      for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i) {
          ids.push_back(101 + static_cast<int32_t>(ids.size()));
          coords.insert(coords.end(), {1.0 * i, 1.0 * j, 1.0 * k});
        }
    put_i("ip_node_i2u", ids);
    put_r("ip_node_ini_coord", coords);
    // Node number, counted from 1, of a grid position counted from 0, with i running fastest. The
    // centre (1, 1, 1) gives 1 + 1 + 3 * (1 + 3) = 14.
    const auto at = [](int i, int j, int k) { return 1 + i + 3 * (j + 3 * k); };
    std::vector<int32_t> nodes, lochis;
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          for (int c = 0; c < 8; ++c) {
            // Corners 0 to 3 go round the lower face and 4 to 7 repeat them one layer up, through
            // c / 4. For c = 6 both offsets are 1 and the layer is k + 1, so the seventh corner of
            // the first element is node 14.
            const int di = (c == 1 || c == 2 || c == 5 || c == 6), dj = (c == 2 || c == 3 || c == 6 || c == 7);
            nodes.push_back(at(i + di, j + dj, k + c / 4));
          }
          // Each element owns 8 points of 2 values, so the 1-based history starts are 1, 17, 33
          // and so on up to 113. The factor 16 must agree with the history length given to
          // one_material and with set_damage.
          lochis.push_back(1 + 16 * static_cast<int32_t>(lochis.size()));
        }
    element_count[family_hexl] = 8;
    hex_node_list = nodes;
    put_i("ip_hexl_node", nodes);
    put_i("ip_hexl_pid", std::vector<int32_t>(8, 1));
    put_i("ip_hexl_lochis", lochis);
    put_r("ip_hexl_history", std::vector<double>(8 * 16, 0.0));
    put_i("ip_part_matid", {1});
    put_i("ip_mat_type", {2});
    one_material(2, 2, 0);
  }
  // Damage of the point of element e (1-based) at its corner j.
  static void set_damage(int32_t e, int32_t point, double d) {
    // Needs hex_block first, which places the history array. For element 8, point 1 the offset is
    // 16 * 7 + 0 = 112, the 0-based form of that element's start 113.
    ra[ip_hexl_history + 16 * (e - 1) + 2 * (point - 1)] = d;
  }
  std::vector<int32_t> hex_node_list;
};

}  // namespace

TEST_F(HistoryRows, NodeRowFieldsAndWidths) {
  n_nodes = 2;
  put_i("ip_node_i2u", {7, 4242});
  put_r("ip_node_coord", {0, 0, 0, 1.5, -2.0, 3.25});
  put_r("ip_node_ini_coord", {0, 0, 0, 1.0, -2.0, 3.0});
  put_r("ip_node_velo", {0, 0, 0, 10.0, 0.0, -1e-120});
  put_r("ip_node_acc", {0, 0, 0, 0.0, 2e99, 0.0});
  output_node_count = 1;
  // Row 1 is the first entry of this list, not node 1: it points to node 2, hence the user ID 4242
  // and the second triple of each array.
  put_i("ip_output_inode", {2});
  step_clock.time = 1.5e-3;
  const std::string row = node_history_row(1, false);
  EXPECT_EQ(row.size(), 13u + 10u + 16u * 13u);
  EXPECT_EQ(row,
            " 0.150000E-02      4242  0.15000E+01 -0.20000E+01  0.32500E+01  0.50000E+00  0.00000E+00"
            "  0.25000E+00  0.10000E+02  0.00000E+00 -0.10000-119  0.00000E+00  0.20000+100  0.00000E+00"
            "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00")
      << "a three-digit exponent keeps the field's width; no particle loads: impulse 0";
  // Storing the record is what makes output_node_forces_recorded true. The row before it was asked
  // for without forces and shows zeros there; the substring skips time, ID and twelve fields to
  // reach the three force components.
  put_r("ip_output_rnode", {4.0, 5.0, 6.0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(output_node_forces_recorded());
  EXPECT_EQ(node_history_row(1, true).substr(13 + 10 + 12 * 13, 3 * 13),
            "  0.40000E+01  0.50000E+01  0.60000E+01") << "the force of the output node's record";
}

TEST_F(HistoryRows, ElementRowsOfACubicHexahedronAndThePlasticStrainColumn) {
  // The cubic hexahedron has 64 points. Stress and strain are equal at all of them, while plastic
  // strain grows with the point number, so a row that reads the wrong point shows up in that
  // column.
  element_count[family_hexc] = 1;
  put_i("ip_hexc_i2u", {900});
  put_i("ip_hexc_pid", {1});
  put_i("ip_hexc_lochis", {1});
  std::vector<double> stress(6 * 64), strain(6 * 64), volume(64), history(64 * 3);
  for (int p = 0; p < 64; ++p) {
    for (int k = 0; k < 6; ++k) {
      stress[6 * p + k] = 100.0 * (k + 1);
      strain[6 * p + k] = 0.001 * (k + 1);
    }
    volume[p] = 0.5;
    history[3 * p] = p == 9 ? 1.7 : 0.25;  // damage
    history[3 * p + 1] = 0.01 * p;         // effective plastic strain
    history[3 * p + 2] = -5.0;             // a filtered strain rate
  }
  put_r("ip_hexc_stress", stress);
  put_r("ip_hexc_strain", strain);
  put_r("ip_hexc_volume", volume);
  put_r("ip_hexc_history", history);
  put_i("ip_part_matid", {1});
  put_i("ip_mat_type", {3});
  one_material(3, 3, 2);
  step_clock.time = 2.0;

  // The fifteen fields after time, ID and point number are six stresses, six strains, the volume,
  // the plastic strain and the damage. At point 1 the last two are 0.01 * 0 = 0 and 0.25.
  const std::string first = element_history_row(1, 6, 1);
  EXPECT_EQ(first.size(), 13u + 20u + 15u * 13u);
  EXPECT_EQ(first,
            " 0.200000E+01       900         1  0.10000E+03  0.20000E+03  0.30000E+03  0.40000E+03"
            "  0.50000E+03  0.60000E+03  0.10000E-02  0.20000E-02  0.30000E-02  0.40000E-02"
            "  0.50000E-02  0.60000E-02  0.50000E+00  0.00000E+00  0.25000E+00");
  // Skipping thirteen fields lands on the plastic strain: point 10 is p = 9, so 0.01 * 9 = 0.09.
  // The stored damage of 1.7 is capped in the row.
  EXPECT_EQ(element_history_row(1, 6, 10).substr(13 + 20 + 13 * 13),
            "  0.90000E-01  0.10000E+01") << "plastic strain of point 10; damage 1.7 written 1.0";

  // A material that keeps no plastic strain writes 0, not its first value.
  his_pos_plastic_strain[3] = 0;
  EXPECT_EQ(element_history_row(1, 6, 10).substr(13 + 20 + 13 * 13, 13), "  0.00000E+00");

  output_element_count = 2;
  put_i("ip_output_element", {1, 6, 1, 10});  // the second entry is no solid
  // write_element_history writes to unit 105, which the test opens itself. Closing with false
  // keeps the file, and closing before the read makes sure the buffered rows are in it.
  ASSERT_TRUE(open_output_unit(105, file("element.out").string(), "w"));
  write_element_history();
  close_output_unit(105, false);
  const std::string text = read(file("element.out").string());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 64) << "64 rows of the cubic hexahedron only";
}

TEST_F(HistoryRows, DamageListAveragesTheCornersAtANode) {
  hex_block();
  // The centre node (2, 2, 2 in the 1-based grid) is corner 7 of element 1
  // and corner 1 of element 8; both points next to it carry 0.6.
  const int32_t centre = 14;
  ASSERT_EQ(hex_node_list[6], centre);
  ASSERT_EQ(hex_node_list[7 * 8 + 0], centre);
  set_damage(1, 7, 0.6);
  set_damage(8, 1, 0.6);
  // This count becomes the number in the file name, so it must be set before the list is written
  // and must match the argument of damage_list_path.
  result_output_count = 3;
  step_clock.time = 0.5;
  write_damage_list();
  EXPECT_EQ(read(damage_list_path(3)),
            "# time =  0.500E+00  damage = 0.150E+00\n#\n#  X            Y            Z            D\n"
            "   0.1000E+01   0.1000E+01   0.1000E+01   0.1500E+00\n");
  EXPECT_EQ(damage_list_path(3), output_file_names.folder + "damage_list3.txt") << "in the output folder";
}

// With the whole history at zero the list is still written, but it holds only its header. Count
// 1000 checks that the name takes a fourth digit instead of being cut to three.
TEST_F(HistoryRows, DamageListWithoutDamageAndNamesBeyondNineHundredNinetyNine) {
  hex_block();
  result_output_count = 1000;
  write_damage_list();
  EXPECT_EQ(read(output_file_names.folder + "damage_list1000.txt"),
            "# time =  0.000E+00  damage = 0.000E+00\n#\n#  X            Y            Z            D\n");
  EXPECT_NE(damage_list_path(1000), damage_list_path(100)) << "every state keeps its own list";
}

// The single point serves all four corners, and each node belongs to this one element, so
// averaging leaves 0.4 everywhere.
TEST_F(HistoryRows, DamageListOfTheOnePointTetrahedronGivesItsPointToEveryCorner) {
  n_nodes = 4;
  put_r("ip_node_ini_coord", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  element_count[family_tetl] = 1;
  put_i("ip_tetl_node", {1, 2, 3, 4});
  put_i("ip_tetl_pid", {1});
  put_i("ip_tetl_lochis", {1});
  put_r("ip_tetl_history", {0.4, 0.0});
  put_i("ip_part_matid", {1});
  put_i("ip_mat_type", {2});
  one_material(2, 2, 0);
  result_output_count = 1;
  write_damage_list();
  const std::string text = read(damage_list_path(1));
  // The first capital D is the last column title of the header; adding 2 steps over it and the
  // line break to the first data row.
  EXPECT_EQ(text.substr(text.find('D') + 2),
            "   0.0000E+00   0.0000E+00   0.0000E+00   0.4000E+00\n"
            "   0.1000E+01   0.0000E+00   0.0000E+00   0.4000E+00\n"
            "   0.0000E+00   0.1000E+01   0.0000E+00   0.4000E+00\n"
            "   0.0000E+00   0.0000E+00   0.1000E+01   0.4000E+00\n");
}

// Solids are summed over the element families, 8 + 4 = 12, and the argument 3 appears as the gpu
// value. Numbers are left-aligned in ten characters, so the trailing blanks in the expected text
// count.
TEST_F(HistoryRows, LauncherSummaryLines) {
  n_nodes = 27;
  element_count[family_hexl] = 8;
  element_count[family_tetl] = 4;
  end_time = 2.5e-3;
  const std::string cpu = integer_to_text10(static_cast<int32_t>(cpu_memory_mb()));
  write_launcher_info(3);
  EXPECT_EQ(read(output_file_path(13)),
            "[model_info]\n"
            " nodes  = 27        \n"
            " solids = 12        \n"
            " shells = 0         \n"
            " blast  = 0         \n"
            " sph    = 0         \n"
            "[memory]    \n"
            " cpu    = " + cpu + "\n"
            " gpu    = 3         \n"
            "[time]      \n"
            "  tt     =  0.250E-02\n");
  n_domain_particles = 1234567890;
  EXPECT_EQ(launcher_lines(0)[4], " blast  = 1234567890") << "ten digits fill the field";
  // The earlier call left this file behind. It has to go first, or the last check could not tell
  // whether the call with output off wrote anything.
  std::filesystem::remove(output_file_path(13));
  output_enabled = 0;
  write_launcher_info(0);
  EXPECT_FALSE(std::filesystem::exists(output_file_path(13))) << "nothing with output off";
}
