// The mesh build of the model set-up: node numbering, element maps and
// node-element lists, collapsed prisms, duplicated and invalid IDs, sorting
// by family and part, history blocks and the per-family segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "restart/state_binaries.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "database/history_tables.h"
#include "model/mesh/element_layout.h"
#include "model/mesh/element_keywords.h"
#include "model/mesh/element_maps.h"
#include "model/mesh/solid_groups.h"
#include "elements/element_kernels.h"
#include "materials/material_state.h"
#include "model/model_fixture.h"
#include "model/parts/part_tables.h"
#include "model/setup/setup_phases.h"
#include "state/mesh_counts.h"

namespace {

class MeshBuild : public ModelDeckTest {
 protected:
  void TearDown() override {
    his_length[elastic_type()] = 0;
    ModelDeckTest::TearDown();
  }
  // A fresh database and report files for the next case of a table.
  void start_afresh() {
    TearDown();
    SetUp();
  }
  static int32_t elastic_type() { return n_materials > 0 ? ia[ip_mat_type] : 0; }

  // The set-up phases of the mesh build, from the element counts to the
  // state segments, over the deck read.
  static void build_mesh(int32_t material_type = 0) {
    setup_element_counts();
    build_part_tables();
    if (material_type != 0) ia[ip_mat_type] = material_type;
    find_max_element_user_id();
    setup_node_check_and_split_parts();
    setup_node_storage();
    setup_element_connectivity();
    setup_element_segments();
    setup_element_sorting();
    setup_element_state_segments();
  }
  static std::vector<int32_t> nodes_of(int32_t e, int32_t f) {
    return segment_ints(element_node_slot(e, f), nodes_per_element[f]);
  }
  static std::vector<int32_t> user_ids(int32_t f) {
    return segment_ints(*family_segments[f].i2u, element_count[f]);
  }
};

constexpr const char* material = "*MAT_ELASTIC\n1,7800,2e11,0.3\n";

// Eight nodes of a unit cube plus four more above it, numbered 1..12.
constexpr const char* cube_nodes =
    "*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n5,0,0,1\n6,1,0,1\n7,1,1,1\n8,0,1,1\n"
    "9,0,0,2\n10,1,0,2\n11,1,1,2\n12,0,1,2\n";

TEST_F(MeshBuild, NodesAreNumberedByAscendingUserId) {
  read("*NODE\n30,3.0,0,0,0\n10,1.0,0,0,6.5\n20,2.0,0,0,7\n");
  setup_element_counts();
  setup_node_check_and_split_parts();
  setup_node_storage();
  ASSERT_EQ(max_node_uid, 30);
  EXPECT_EQ(segment_ints(ip_node_i2u, 3), (std::vector<int32_t>{10, 20, 30}));
  std::vector<int32_t> u2k(30, 0), u2i(30, 0);
  u2k[9] = 2, u2k[19] = 3, u2k[29] = 1;
  u2i[9] = 1, u2i[19] = 2, u2i[29] = 3;
  EXPECT_EQ(segment_ints(ip_node_u2k, 30), u2k) << "entry of each ID, 0 in the gaps";
  EXPECT_EQ(segment_ints(ip_node_u2i, 30), u2i);
  EXPECT_EQ(segment_ints(ip_node_bc, 3), (std::vector<int32_t>{7, 7, 0}))
      << "6.5 rounds half away from zero to 7";
  EXPECT_EQ(ra[ip_node_coord], 1.0);
  EXPECT_EQ(ra[ip_node_coord + 6], 3.0);
}

TEST_F(MeshBuild, SparseNodeIdsAreNumberedTheSameWayWithoutADirectMap) {
  read("*NODE\n3000000,3.0,0,0,0\n1000000,1.0,0,0,6.5\n2147483647,4.0,0,0,1\n2000000,2.0,0,0,7\n");
  setup_element_counts();
  setup_node_check_and_split_parts();
  setup_node_storage();
  ASSERT_EQ(max_node_uid, 2147483647);
  EXPECT_FALSE(node_map_direct());
  EXPECT_EQ(db_segment_room("ip_node_u2i", db_kind_i), 0) << "no table over the ID range";
  EXPECT_EQ(segment_ints(ip_node_i2u, 4), (std::vector<int32_t>{1000000, 2000000, 3000000, 2147483647}));
  EXPECT_EQ(segment_ints(ip_node_bc, 4), (std::vector<int32_t>{7, 7, 0, 1}));
  for (const auto& [id, index] : {std::pair{1000000, 1}, {2000000, 2}, {3000000, 3}, {2147483647, 4}, {2500000, 0}}) {
    EXPECT_EQ(node_u2i(id, 0), index) << id;
  }
  EXPECT_EQ(ra[ip_node_coord + 9], 4.0);
}

TEST_F(MeshBuild, BadNodeEntriesStopAtTheirCard) {
  const struct {
    const char* deck;
    const char* record;
    const char* why;
  } cases[] = {
      {"*NODE\n1\n0\n", "#E#NODE#deck.k#3,1#Invalid node ID#", "ID 0 at its own entry"},
      {"*NODE\n4\n5\n4\n", "#E#NODE#deck.k#2,1#Multiply defined node ID#",
       "a repeated ID points at the entry that used it first"},
      {"*NODE\n4\n5\n6\n5\n4\n", "#E#NODE#deck.k#3,1#Multiply defined node ID#",
       "the ID repeated first (5 at the fourth entry) is reported, at its first entry"},
      {"*NODE\n4000000\n5000000\n6000000\n5000000\n4000000\n", "#E#NODE#deck.k#3,1#Multiply defined node ID#",
       "the same report for sparse IDs, which have no direct map"},
      {"*NODE\n1,0,0,0,8\n", "#E#NODE#deck.k#2,5#Invalid translational constraint (8)#",
       "boundary code above 7"},
      {"*NODE\n1,0,0,0,-1\n", "#E#NODE#deck.k#2,5#Invalid translational constraint (-1)#",
       "negative boundary code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start_afresh();
    read(c.deck);
    const std::string records = error_records_of([] {
      setup_element_counts();
      setup_node_check_and_split_parts();
      setup_node_storage();
    });
    EXPECT_NE(records.find(c.record), std::string::npos) << records;
  }
}

TEST_F(MeshBuild, ElementsSortByPartThenUserIdAndListTheirNodes) {
  // Parts 1, 1, 2, 2, 2, 5 given out of order: part 5 first, part 1 in
  // descending user IDs, part 2 interleaved with part 1. The same IDs times
  // ten million have a sorted element map instead of a direct one.
  for (const int32_t scale : {1, 10000000}) {
    SCOPED_TRACE(scale);
    start_afresh();
    const auto id = [scale](int32_t k) { return std::to_string(k * scale); };
    read(std::string(cube_nodes) + material +
         "*PART\n1,1\n*PART\n2,1\n*PART\n5,1\n"
         "*ELEMENT_LHEX\n" +
         id(60) + ",5,5,6,7,8,9,10,11,12\n" + id(40) + ",1,1,2,3,4,5,6,7,8\n" + id(31) +
         ",2,1,2,3,4,5,6,7,8\n" + id(20) + ",1,5,6,7,8,9,10,11,12\n" + id(32) + ",2,5,6,7,8,9,10,11,12\n" +
         id(33) + ",2,1,2,3,4,5,6,7,8\n");
    build_mesh();
    EXPECT_EQ(element_map_direct(), scale == 1);
    ASSERT_EQ(element_count[family_hexl], 6);
    std::vector<int32_t> expected{20, 40, 31, 32, 33, 60};
    for (int32_t& k : expected) k *= scale;
    EXPECT_EQ(user_ids(2), expected)
        << "part 1 from index 1, part 2 from 3, part 5 from 6; ascending IDs inside a part";
    EXPECT_EQ(segment_ints(ip_hexl_pid, 6), (std::vector<int32_t>{1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(nodes_of(1, 2), (std::vector<int32_t>{5, 6, 7, 8, 9, 10, 11, 12}));
    int32_t index = 0, family = 0;
    element_u2i(33 * scale, index, family);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(family, 2);
    element_u2i(34 * scale, index, family);
    EXPECT_EQ(family, 0) << "an ID no element has";
    EXPECT_EQ(max_element_uid, 60 * scale);
    // Node 5's elements (indices 1, 2 of part 1 and 3, 4, 5 of part 2).
    std::vector<int32_t> around;
    for (int32_t p = ia[ip_node_ccon1 + 4]; p < ia[ip_node_ccon1 + 5]; ++p) around.push_back(ia[ip_node_ccon2 + 2 * (p - 1)]);
    std::sort(around.begin(), around.end());
    EXPECT_EQ(around, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  }
}

TEST_F(MeshBuild, NodeElementListsHoldIndexAndFamilyPairs) {
  read(std::string(cube_nodes) + material + "*PART\n1,1\n*ELEMENT_LHEX\n"
       "7,1,5,6,7,8,9,10,11,12\n3,1,1,2,3,4,5,6,7,8\n");
  build_mesh();
  // Nodes 1-4 belong to element 3 only, 5-8 to both, 9-12 to element 7.
  std::vector<int32_t> starts = segment_ints(ip_node_ccon1, 13);
  EXPECT_EQ(starts, (std::vector<int32_t>{1, 2, 3, 4, 5, 7, 9, 11, 13, 14, 15, 16, 17}));
  // Elements in keyword order, each node's entries filled from the end.
  EXPECT_EQ(segment_ints(ip_node_ccon2 + 2 * 4, 4), (std::vector<int32_t>{1, 2, 2, 2}))
      << "node 5: user 3 (index 1) then user 7 (index 2), both hexl";
}

TEST_F(MeshBuild, CollapsedLinearPrismKeepsItsSixNodes) {
  read(std::string(cube_nodes) + material +
       "*PART\n1,1\n*ELEMENT_LPRISM\n1,1,1,2,3,4,5,5,6,6\n");
  build_mesh();
  ASSERT_EQ(element_count[family_pril], 1);
  EXPECT_EQ(nodes_of(1, 7), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(MeshBuild, DuplicatedElementIdsAreListedAndStopNamingTheKeyword) {
  read(std::string(cube_nodes) + material + "*PART\n1,1\n*ELEMENT_LTET\n"
       "5,1,1,2,3,5\n6,1,1,2,3,5\n7,1,1,2,3,5\n12,1,1,2,3,5\n"
       "*ELEMENT_LHEX\n"
       "5,1,1,2,3,4,5,6,7,8\n6,1,1,2,3,4,5,6,7,8\n7,1,1,2,3,4,5,6,7,8\n"
       "12,1,1,2,3,4,5,6,7,8\n9,1,1,2,3,4,5,6,7,8\n");
  const std::string records = error_records_of([] { build_mesh(); });
  EXPECT_NE(records.find("#E#ELEMENT_LHEX#deck.k#24,1#"), std::string::npos)
      << "the keyword, file and line of the first duplicate: " << records;
  const std::string info = read_file("kestova.info");
  EXPECT_NE(info.find("  Error: The model contains duplicated element ID's\n\n"
                      "  List of duplicated elements:"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("  5..7, 12 "), std::string::npos) << "runs compacted to ranges\n" << info;
}

TEST_F(MeshBuild, BadElementReferencesStop) {
  const struct {
    const char* elements;
    const char* record;
    const char* why;
  } cases[] = {
      {"*ELEMENT_LHEX\n0,1,1,2,3,4,5,6,7,8\n", "#E#ELEMENT_LHEX#deck.k#19,1#Invalid element ID (0)#",
       "an ID below 1 would index the maps directly"},
      {"*ELEMENT_LHEX\n4,1,1,2,3,99,5,6,7,8\n", "#E#ELEMENT_LHEX#deck.k#19,6#Invalid node ID (99)#",
       "unknown hexahedron corner: the node ID"},
      {"*ELEMENT_LPRISM\n4,1,1,2,3,99,5,6,7,8\n",
       "#E#ELEMENT_LPRISM#deck.k#19,6#Bad nodal connectivity of element (4)#",
       "unknown prism corner: the element ID"},
      {"*ELEMENT_LHEX\n4,3,1,2,3,4,5,6,7,8\n", "#E#ELEMENT_LHEX#deck.k#19,2#Invalid part ID#",
       "unknown part"},
      {"*ELEMENT_QTET\n4,1\n1,2,3,5,6,7,8,9,10,99\n", "#E#ELEMENT_QTET#deck.k#19,12#Invalid node ID (99)#",
       "unknown midside node: the entry's first line and the node's field"},
      {"*ELEMENT_SHELL\n4,1,1,2,99,4\n", "#E#ELEMENT_SHELL#deck.k#19,5#Invalid node ID (99)#",
       "unknown shell node"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start_afresh();
    read(std::string(cube_nodes) + material + "*PART\n1,1\n" + c.elements);
    const std::string records = error_records_of([] { build_mesh(4); });
    EXPECT_NE(records.find(c.record), std::string::npos) << records;
  }
}

TEST_F(MeshBuild, HistoryBlocksFollowTheElementsOfEachFamily) {
  read(std::string(cube_nodes) + material + "*PART\n1,1\n*ELEMENT_LHEX\n"
       "1,1,1,2,3,4,5,6,7,8\n2,1,5,6,7,8,9,10,11,12\n*ELEMENT_LTET\n3,1,1,2,3,5\n");
  setup_element_counts();
  build_part_tables();
  his_length[elastic_type()] = 5;
  build_mesh();
  EXPECT_EQ(segment_ints(ip_hexl_lochis, 2), (std::vector<int32_t>{1, 41}))
      << "5 values x 8 points per hexahedron";
  EXPECT_EQ(history_size[2], 80);
  EXPECT_EQ(history_size[1], 5);
  EXPECT_EQ(history_size[3], 0);
}

TEST_F(MeshBuild, AFamilyHistoryBeyondThirtyTwoBitsStopsClearly) {
  read(std::string(cube_nodes) + material + "*PART\n1,1\n*ELEMENT_LHEX\n"
       "1,1,1,2,3,4,5,6,7,8\n2,1,5,6,7,8,9,10,11,12\n");
  setup_element_counts();
  build_part_tables();
  his_length[elastic_type()] = 1 << 27;  // 2^30 values per hexahedron
  const std::string records = error_records_of([] { build_mesh(); });
  EXPECT_NE(records.find("#E#ELEMENT_LHEX#deck.k#20,1#The history variables of the hexl "
                         "elements exceed 2147483647 values (2147483648 up to element 2)#"),
            std::string::npos)
      << records;
}

TEST_F(MeshBuild, EveryFamilyGetsItsSegmentsWithTheLayoutLengths) {
  // The second model's part has an equation of state: only then do its
  // elements keep equation-of-state values.
  for (const char* eos : {"", "*EOS_GRUNEISEN\n7,1.5\n"}) {
    SCOPED_TRACE(*eos == '\0' ? "without an equation of state" : "with an equation of state");
    start_afresh();
    read(std::string(cube_nodes) + material + eos + (*eos == '\0' ? "*PART\n1,1\n" : "*PART\n1,1,7\n") +
         "*ELEMENT_LHEX\n1,1,1,2,3,4,5,6,7,8\n2,1,5,6,7,8,9,10,11,12\n");
    build_mesh();
    const struct {
      const char* quantity;
      const char* kind;
      int64_t per_hexl;
    } rows[] = {
        {"node", "i", 8}, {"dxi_dx", "r", 8 * 9}, {"stress", "r", 8 * 6}, {"fmat", "r", 8 * 9},
        {"eint", "s", 8}, {"mscale", "r", 2},     {"size_sf", "r", 4},    {"cluster_id", "i", 3},
        {"eosdata", "r", *eos == '\0' ? 0 : 8 * 3}, {"mass", "r", 1},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.quantity);
      int64_t first = 0, after = 0;
      db_find_slots(family_segment_name(2, row.quantity), first, after, row.kind);
      const int32_t kind = std::string(row.kind) == "i" ? db_kind_i
                           : std::string(row.kind) == "r" ? db_kind_r : db_kind_s;
      // A segment's room runs up to the start of the next slot.
      auto length = [kind](int64_t slot) {
        return db_pointer_table[kind][slot + 1].start - db_pointer_table[kind][slot].start;
      };
      EXPECT_EQ(length(first), 2 * row.per_hexl);
      db_find_slots(family_segment_name(1, row.quantity), first, after, row.kind);
      EXPECT_EQ(length(first), 0) << "families without elements hold nothing";
    }
  }
}

// One element of every family: the per-element lengths of the layout.
TEST_F(MeshBuild, SegmentLengthsFollowTheFamilyLayout) {
  for (int32_t f = 1; f <= 9; ++f) element_count[f] = 1;
  setup_element_segments();
  setup_element_state_segments();
  const struct {
    const char* quantity;
    const char* kind;
    int64_t per_family[10];
    const char* why;
  } rows[] = {
      {"node", "i", {0, 4, 8, 10, 27, 20, 64, 6, 18, 40}, "nodes per element"},
      {"dxi_dx", "r", {0, 12, 72, 48, 243, 120, 576, 54, 108, 336},
       "points x 12 for tetrahedra and the higher prisms, x 9 otherwise"},
      {"stress", "r", {0, 6, 48, 24, 162, 60, 384, 36, 54, 168}, "points x 6"},
      {"eint", "s", {0, 1, 8, 4, 27, 10, 64, 6, 9, 28}, "one per point"},
      {"size_sf", "r", {0, 2, 4, 2, 4, 2, 4, 3, 3, 3}, "2, 4 or 3 per element"},
      {"cluster_id", "i", {0, 1, 3, 1, 3, 1, 3, 2, 2, 2}, "1, 3 or 2 per element"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const int32_t kind = std::string(row.kind) == "i" ? db_kind_i
                         : std::string(row.kind) == "r" ? db_kind_r : db_kind_s;
    for (int32_t f = 1; f <= 9; ++f) {
      int64_t first = 0, after = 0;
      db_find_slots(family_segment_name(f, row.quantity), first, after, row.kind);
      EXPECT_EQ(db_pointer_table[kind][first + 1].start - db_pointer_table[kind][first].start,
                row.per_family[f])
          << family_stems[f] << " " << row.quantity;
    }
  }
}

// Damage per corner point: one segment per family with the family's corner
// points, only when the material report flags a material that keeps it.
TEST_F(MeshBuild, CornerDamageSegmentsComeWithTheFlagAndHoldOneValuePerCornerPoint) {
  const struct {
    int32_t flag;
    int64_t per_family[10];
  } rows[] = {
      {1, {0, 1, 8, 4, 8, 4, 8, 6, 6, 6}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flag);
    start_afresh();
    for (int32_t f = 1; f <= 9; ++f) element_count[f] = 2;
    corner_damage_used = row.flag;
    setup_element_segments();
    for (int32_t f = 1; f <= 9; ++f) {
      int64_t first = 0, after = 0;
      db_find_slots(family_segment_name(f, "dmgb"), first, after, "r");
      EXPECT_EQ(db_pointer_table[db_kind_r][first + 1].start - db_pointer_table[db_kind_r][first].start,
                2 * row.per_family[f])
          << family_stems[f];
      // Written and read back through the accessors, element by element.
      for (int32_t k = 1; k <= row.per_family[f]; ++k) element_ip_dmgb_set(2, f, k, 10.0 * f + k);
      for (int32_t k = 1; k <= row.per_family[f]; ++k) EXPECT_EQ(element_ip_dmgb_get(2, f, k), 10.0 * f + k);
    }
    corner_damage_used = 0;
  }
}

// The material report of phase 22 sets the flag for a material that keeps
// damage per corner point (the brittle damage of the ceramic) and leaves it
// clear otherwise, whatever it held before.
TEST_F(MeshBuild, TheMaterialReportSetsTheCornerDamageFlagAfresh) {
  const struct {
    std::string material;
    int32_t flag;
  } rows[] = {
      // The ceramic's spall damage is the brittle model (damage type 8).
      {"*MAT_CERAMIC\n1, 3800, 150e9, 0, 0, 0, 0, 0\n2e9, 1, 0.2e9, 1, 0.02, 0, 0, 1\n200e9\n", 1},
      {material, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.material);
    start_afresh();
    read(std::string(cube_nodes) + row.material + "*PART\n1,1\n*ELEMENT_LHEX\n1,1,1,2,3,4,5,6,7,8\n");
    corner_damage_used = 1 - row.flag;
    setup_part_numbering();
    setup_materials_and_parts();
    EXPECT_EQ(corner_damage_used, row.flag);
    corner_damage_used = 0;
  }
}

// Shells join the lists after the solids; a blank fourth node makes a
// triangle with three incidences.
TEST_F(MeshBuild, ShellsJoinTheNodeElementListsAndTheirTables) {
  read(std::string(cube_nodes) + material + "*PART\n1,1\n*ELEMENT_LHEX\n"
       "4,1,1,2,3,4,5,6,7,8\n*ELEMENT_SHELL\n9,1,5,6,7,8\n3,1,9,10,11\n");
  build_mesh(4);
  ASSERT_EQ(n_shells, 2);
  EXPECT_EQ(max_element_uid, 9);
  EXPECT_EQ(segment_ints(ip_shell_i2u, 2), (std::vector<int32_t>{3, 9})) << "by ascending ID";
  EXPECT_EQ(segment_ints(ip_shell_node, 8), (std::vector<int32_t>{9, 10, 11, 11, 5, 6, 7, 8}))
      << "the triangle repeats its third node";
  EXPECT_EQ(ia[ip_node_ccon1 + 12], 8 + 4 + 3 + 1) << "closing entry: all incidences + 1";
  // Node 5: the shell first (filled last, from the end), then the hexahedron.
  const int32_t first = ia[ip_node_ccon1 + 4];
  EXPECT_EQ(segment_ints(ip_node_ccon2 + 2 * (first - 1), 4),
            (std::vector<int32_t>{2, family_shell, 1, 2}));
}

TEST_F(MeshBuild, AShellOfADeformablePartStops) {
  read(std::string(cube_nodes) + material + "*PART\n1,1\n*ELEMENT_SHELL\n9,1,5,6,7,8\n");
  const std::string records = error_records_of([] { build_mesh(); });
  EXPECT_NE(records.find("#E#ELEMENT_SHELL#deck.k#19,2#Shell elements must be rigid#"),
            std::string::npos)
      << records;
}

// Solid groups: runs of one part in each family's internal order.
TEST_F(MeshBuild, SolidGroupsStartAtEachNewPart) {
  read(std::string(cube_nodes) + material +
       "*PART\n1,1\n*PART\n2,1\n*PART\n5,1\n*ELEMENT_LHEX\n"
       "60,5,5,6,7,8,9,10,11,12\n40,1,1,2,3,4,5,6,7,8\n31,2,1,2,3,4,5,6,7,8\n"
       "20,1,5,6,7,8,9,10,11,12\n32,2,5,6,7,8,9,10,11,12\n33,2,1,2,3,4,5,6,7,8\n");
  build_mesh();
  ASSERT_EQ(n_element_groups[2], 3) << "parts 1, 1, 2, 2, 2, 5";
  auto entry = [](int32_t f, int32_t j) { return ia[ip_solid_group + solid_group_entry(f, j)]; };
  EXPECT_EQ((std::vector<int32_t>{entry(2, 1), entry(2, 2), entry(2, 3), entry(2, 4)}),
            (std::vector<int32_t>{1, 3, 6, 7}))
      << "starts 1, 3, 6 and the end marker 7";
  EXPECT_EQ(n_element_groups[1], 0);
  EXPECT_EQ(entry(1, 1), 1) << "a family without elements still holds 1 in its first column";
  EXPECT_EQ(entry(10, 1), 1);
  // Counting only leaves the table as it is.
  ia[ip_solid_group + solid_group_entry(2, 2)] = -5;
  build_solid_groups(1);
  EXPECT_EQ(n_element_groups[2], 3);
  EXPECT_EQ(entry(2, 2), -5);
}

// The last size factor of an element: 0.7 when many of its corners belong
// to no other element, 0.85 for a hexahedron in a layer one element thick,
// else 1.
TEST_F(MeshBuild, FreeElementsGetTheReducedSizeFactor) {
  const struct {
    std::string elements;
    int32_t family;
    std::vector<double> factors;
    const char* why;
  } cases[] = {
      {"*ELEMENT_LHEX\n1,1,1,2,3,4,5,6,7,8\n", 2, {0.7}, "a lone hexahedron: 8 free corners"},
      {"*ELEMENT_LHEX\n1,1,1,2,3,4,5,6,7,8\n2,1,5,6,7,8,9,10,11,12\n", 2, {0.85, 0.85},
       "two stacked hexahedra: 4 free corners each, a column one element across"},
      {"*ELEMENT_LTET\n1,1,1,2,3,5\n", 1, {0.7}, "a lone tetrahedron"},
      {"*ELEMENT_LTET\n1,1,1,2,3,5\n2,1,2,3,5,6\n", 1, {1.0, 1.0},
       "two tetrahedra sharing a face: one free corner each"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start_afresh();
    read(std::string(cube_nodes) + material + "*PART\n1,1\n" + c.elements);
    build_mesh();
    const int32_t width = size_factor_width[c.family];
    std::vector<double> factors;
    for (int32_t k = 1; k <= element_count[c.family]; ++k) {
      factors.push_back(ra[*element_kernels::phase_segments[c.family].size_sf + int64_t{width} * k - 1]);
    }
    EXPECT_EQ(factors, c.factors);
  }
}

// Blocks of n x n x m linear hexahedra: the elements of a layer one element
// thick take 0.85; a block two elements thick keeps 1 in every element, even
// in its corners, since each element has a corner inside the block.
TEST_F(MeshBuild, HexahedraOfALayerOneElementThickGetTheThinLayerFactor) {
  const struct {
    int32_t nx, ny, nz;
    double factor;
  } cases[] = {{3, 1, 1, 0.85}, {3, 3, 1, 0.85}, {2, 2, 2, 1.0}, {3, 3, 2, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " x " << c.nz);
    start_afresh();
    auto id = [&](int32_t i, int32_t j, int32_t k) { return 1 + i + (c.nx + 1) * (j + (c.ny + 1) * k); };
    std::string deck = "*NODE\n";
    for (int32_t k = 0; k <= c.nz; ++k)
      for (int32_t j = 0; j <= c.ny; ++j)
        for (int32_t i = 0; i <= c.nx; ++i)
          deck += std::to_string(id(i, j, k)) + "," + std::to_string(i) + "," + std::to_string(j) + "," +
                  std::to_string(k) + "\n";
    deck += std::string(material) + "*PART\n1,1\n*ELEMENT_LHEX\n";
    int32_t e = 0;
    for (int32_t k = 0; k < c.nz; ++k)
      for (int32_t j = 0; j < c.ny; ++j)
        for (int32_t i = 0; i < c.nx; ++i) {
          const int32_t n[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
          deck += std::to_string(++e) + ",1";
          for (int32_t v : n) deck += "," + std::to_string(v);
          deck += "\n";
        }
    read(deck);
    build_mesh();
    const int32_t width = size_factor_width[2];
    for (int32_t k = 1; k <= element_count[family_hexl]; ++k)
      EXPECT_EQ(ra[*element_kernels::phase_segments[2].size_sf + int64_t{width} * k - 1], c.factor)
          << "element " << k;
  }
}

// The identity start is only marked by the set-up, and leaves the tables
// unwritten. The first reader then finds every point of every family holding
// the identity rotation (column order) and the identity stretch, and the
// identity initial gradient (not stored without the element's flag); the
// inverse stretches, which nothing reads, have no room.
TEST_F(MeshBuild, PointMatricesStartFromTheIdentity) {
  for (int32_t f = 1; f <= 9; ++f) element_count[f] = 1;
  setup_element_segments();
  defer_identity_point_matrices();
  for (int32_t f = 1; f <= 9; ++f) {
    const auto& seg = element_kernels::phase_segments[f];
    const int64_t values = int64_t{points_per_element[f]} * 9;
    for (int64_t k = 0; k < values; ++k) ASSERT_EQ(ra[*seg.rmat + k], 0.0) << family_stems[f];
  }
  double stretch[6];
  element_ip_stretch_get(1, 4, 27, stretch);  // a reader realizes them
  EXPECT_FALSE(identity_point_matrices_pending);
  const std::vector<double> matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1}, tensor = {1, 1, 1, 0, 0, 0};
  EXPECT_EQ(std::vector<double>(stretch, stretch + 6), tensor);
  for (int32_t f = 1; f <= 9; ++f) {
    const auto& seg = element_kernels::phase_segments[f];
    for (int32_t p = 0; p < points_per_element[f]; ++p) {
      SCOPED_TRACE(std::string(family_stems[f]) + " point " + std::to_string(p + 1));
      auto values = [p](int64_t start, int32_t width) {
        return std::vector<double>(ra + start + int64_t{p} * width, ra + start + int64_t{p + 1} * width);
      };
      EXPECT_EQ(values(*seg.rmat, 9), matrix);
      std::vector<double> initial(9, -1.0);
      element_ip_initial_f_get(1, f, p + 1, initial.data());
      EXPECT_EQ(initial, matrix);
      EXPECT_EQ(values(*seg.umat, 6), tensor);
    }
    EXPECT_EQ(db_segment_room(family_segment_name(f, "uinv"), db_kind_r), 0) << family_stems[f];
  }
}

// A point state written while the identity start is pending keeps its own
// rotation and stretch: the identity of every point goes in first, never
// over it.
TEST_F(MeshBuild, PointStateWrittenWhileTheIdentityIsPending) {
  read(std::string(cube_nodes) + material + "*PART\n1,1\n*ELEMENT_LHEX\n1,1,1,2,3,4,5,6,7,8\n");
  build_mesh();
  defer_identity_point_matrices();
  // F = R U: a quarter turn about z after a stretch of 2 along x (columns).
  PointState state;
  state.material_type = elastic_type();
  state.volume = 0.125;
  const double f[9] = {0, 2, 0, -1, 0, 0, 0, 0, 1};
  std::copy(f, f + 9, state.f);
  apply_point_state(1, 2, 3, state);
  EXPECT_FALSE(identity_point_matrices_pending);
  const std::vector<double> turn = {0, 1, 0, -1, 0, 0, 0, 0, 1}, identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  auto rotation = [](int32_t p) {
    return std::vector<double>(ra + ip_hexl_rmat + 9 * (p - 1), ra + ip_hexl_rmat + 9 * p);
  };
  for (int32_t p = 1; p <= 8; ++p) {
    std::vector<double> r = rotation(p);
    for (double& v : r) v = std::round(v * 1e12) / 1e12 + 0.0;
    EXPECT_EQ(r, p == 3 ? turn : identity) << "point " << p;
  }
  double u[6];
  element_ip_stretch_get(1, 2, 3, u);
  EXPECT_NEAR(u[0], 2.0, 1e-12);
  EXPECT_NEAR(u[1], 1.0, 1e-12);
  element_ip_stretch_get(1, 2, 4, u);
  EXPECT_EQ(std::vector<double>(u, u + 6), (std::vector<double>{1, 1, 1, 0, 0, 0}));
}

// Keyword records by entry and keyword family: a prism collapsed as 5 5 6 6
// reads as six nodes, a pyramid's six nodes as they stand; a quadratic
// hexahedron's 27 node IDs written back read back the same.
TEST_F(MeshBuild, KeywordRecordsReadAndWriteBack) {
  read("*ELEMENT_LPRISM\n1,1,1,2,3,4,5,6\n2,1,1,2,3,4,5,6\n3,4,7,8,9,10,11,11,12,12\n"
       "4,4,5,6,7,8,13,13\n*ELEMENT_QHEX\n9,2\n1,2,3,4,5,6,7,8,9,10\n0,0,0,0,0,0,0,0,0,0\n"
       "0,0,0,0,0,0,0\n");
  int32_t id = 0, part = 0, nodes[27] = {};
  locate_keyword_record(3, 7, id, part, nodes);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(part, 4);
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 6), (std::vector<int32_t>{7, 8, 9, 10, 11, 12}));
  locate_keyword_record(4, 7, id, part, nodes);
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 6), (std::vector<int32_t>{5, 6, 7, 8, 13, 13}));
  int32_t written[27];
  for (int32_t k = 0; k < 27; ++k) written[k] = 101 + 3 * k;
  store_keyword_record(1, 4, 19, 7, written);
  locate_keyword_record(1, 4, id, part, nodes);
  EXPECT_EQ(id, 19);
  EXPECT_EQ(part, 7);
  EXPECT_EQ(std::vector<int32_t>(nodes, nodes + 27), std::vector<int32_t>(written, written + 27));
}

// A field function gets its value at every integration point from the
// point's own coordinates when the surface phase stores the fields.
TEST_F(MeshBuild, FieldValuesFollowThePointCoordinates) {
  read(std::string(cube_nodes) + material + "*PART\n1,1\n*ELEMENT_LHEX\n1,1,1,2,3,4,5,6,7,8\n"
       "*FUNCTION_STATIC\n9\nX*10+Z\n*TIME\n1e-3\n");
  setup_function_work_segments();
  setup_curves_functions_paths();
  ASSERT_EQ(n_fields, 1);
  build_mesh();
  setup_faces_and_edges();
  setup_mesh_check_and_rebar();
  setup_higher_order_nodes();
  setup_surface_topology();
  // The unit cube's eight points lie at 0.5 -+ 0.5/sqrt(3) in each direction.
  const double low = 0.5 - 0.5 / std::sqrt(3.0), high = 0.5 + 0.5 / std::sqrt(3.0);
  double smallest = 1e9, largest = -1e9;
  for (int32_t p = 0; p < 8; ++p) {
    const double value = ra[*family_segments[family_hexl].field + p];
    smallest = std::min(smallest, value);
    largest = std::max(largest, value);
  }
  EXPECT_NEAR(smallest, 11 * low, 1e-5) << "the stored point coordinates have six digits";
  EXPECT_NEAR(largest, 11 * high, 1e-5);
}

}  // namespace
