// User-ID maps: direct maps bounded by their extent, searched maps where the
// first record wins, reverse maps, and the fatal reports of absent IDs.
#include "database/identifier_maps.h"

#include <functional>
#include <string>

#include "database/segment_room.h"
#include "report/command_codes.h"
#include "model_fixture.h"

using IdentifierMaps = ModelTest;
using IdentifierMapsDeathTest = ModelTest;

namespace {

// Expects the statement to stop the run (exit code 1) with the message
// reported under the keyword of the command code.
#define EXPECT_REPORTED_STOP(statement, command_code, message)                         \
  EXPECT_DB_STOP(statement, "Error in command \\*" + reported_name(command_code) + \
                                "[^\n]*\n *" message)

}  // namespace

TEST_F(IdentifierMaps, NodeMapIsDirectAndBoundedByTheLargestId) {
  // The direct table has one entry per ID up to this maximum, and entry ID - 1 holds the index: ID
  // 2 finds 3 in the second entry. A zero entry marks an ID that no node has.
  max_node_uid = 6;
  n_nodes = 3;
  put_i("ip_node_u2i", {0, 3, 0, 1, 0, 2});  // IDs 2, 4, 6 exist
  put_i("ip_node_i2u", {4, 6, 2});
  struct Case { int32_t id; int32_t index; const char* why; };
  const Case cases[] = {
      {2, 3, "present"},           {4, 1, "present"},        {6, 2, "largest ID"},
      {0, 0, "zero ID"},           {-5, 0, "negative ID"},   {7, 0, "one past the largest ID"},
      {3, 0, "gap inside range"},  {1 << 30, 0, "far out of range"},
  };
  // Command code 0 asks for a quiet answer: an absent ID returns 0. With a nonzero code the same
  // lookup stops the run, as the death test below shows.
  for (const Case& c : cases) EXPECT_EQ(node_u2i(c.id, 0), c.index) << c.why;
  EXPECT_EQ(node_i2u(0), 0);
  EXPECT_EQ(node_i2u(2), 6);
}

// Sparse IDs: the node map is the ascending ip_node_i2u, the element map one
// slot per element with the slots' IDs after their records.
TEST_F(IdentifierMaps, SortedMapsFindIdsWithoutATableOverTheIdRange) {
  // No ip_node_u2i table is filled here. With an ID this large the lookup has to search
  // ip_node_i2u, and the unnumbered last node, stored as 0 behind the largest ID, must not upset
  // the search.
  max_node_uid = 2147483647;
  n_nodes = 4;
  put_i("ip_node_i2u", {7, 70000000, 2147483647, 0});  // the last node not numbered yet
  EXPECT_FALSE(node_map_direct());
  struct Case { int32_t id; int32_t index; const char* why; };
  const Case nodes[] = {
      {7, 1, "smallest"}, {70000000, 2, "middle"}, {2147483647, 3, "at the type's limit"},
      {8, 0, "gap"},      {0, 0, "zero ID"},       {-7, 0, "negative ID"},
  };
  for (const Case& c : nodes) EXPECT_EQ(node_u2i(c.id, 0), c.index) << c.why;

  max_element_uid = 2000000000;
  room("ip_element_u2i", "i", 8);
  room("ip_element_u2k", "i", 4);
  // Two slots of three integers come first, then one ID per slot. ID 5 belongs to slot 1 (1, 2, 2)
  // and 2000000000 to slot 2 (1, 1, 1). That makes four integers per slot, so a room of 8 gives
  // two slots.
  const int32_t records[8] = {1, 2, 2, 1, 1, 1, 5, 2000000000};
  std::copy(records, records + 8, ia + ip_element_u2i);
  // The slot count depends on the room of the map, so the test stops here if the two segments do
  // not lie next to each other.
  ASSERT_EQ(db_position(ip_element_u2k) - db_position(ip_element_u2i), db_segment_room("ip_element_u2i", db_kind_i))
      << "the map's room is the distance to the next slot";
  EXPECT_FALSE(element_map_direct());
  EXPECT_EQ(element_map_slots(), 2);
  EXPECT_EQ(element_slot_user_id(2), 2000000000);
  // Expected: (index, family) of each ID.
  const struct { int32_t id, index, family; const char* why; } elements[] = {
      {5, 1, 2, "hexahedron 1"}, {2000000000, 1, 1, "tetrahedron 1"}, {6, 0, 0, "gap"}, {0, 0, 0, "zero"}};
  for (const auto& c : elements) {
    // Starting from -1 shows that both outputs are written for absent IDs too, not just left as
    // they were.
    int32_t index = -1, family = -1;
    element_u2i(c.id, index, family);
    EXPECT_EQ(index, c.index) << c.why;
    EXPECT_EQ(family, c.family) << c.why;
  }
}

TEST_F(IdentifierMapsDeathTest, AbsentNodePartAndSystemStopTheRunUnderTheCallersCommand) {
  max_node_uid = 2;
  // ID 1 exists and ID 2 is a gap. The three node lookups below thus cover a gap, a zero ID and an
  // ID past the maximum, each fatal because the command code is nonzero.
  put_i("ip_node_u2i", {1, 0});
  EXPECT_REPORTED_STOP(node_u2i(2, 3), 3, "Invalid node ID");
  EXPECT_REPORTED_STOP(node_u2i(0, 3), 3, "Invalid node ID");
  EXPECT_REPORTED_STOP(node_u2i(3, 3), 3, "Invalid node ID");
  // The fixture has set the part and coordinate system counts to zero, so no ID can be found.
  EXPECT_REPORTED_STOP(part_u2i(5, 7), 7, "Invalid part ID");
  EXPECT_REPORTED_STOP(csys_u2i(5, 42), 42, "Invalid coodinate system ID");
  // These accessors take no command code from the caller; an absent node is reported under
  // command_function.
  EXPECT_REPORTED_STOP(
      { double xyz[3]; node_coord_by_user_id(2, xyz); }, command_function, "Invalid node ID");
  EXPECT_REPORTED_STOP(
      { double v[3]; node_velocity_by_user_id(9, v); }, command_function, "Invalid node ID");
}

TEST_F(IdentifierMaps, NodeCoordinatesAndVelocityByUserId) {
  max_node_uid = 5;
  n_nodes = 2;
  // ID 5 is node 2, so the second triple of each array is expected. The velocities are the negated
  // coordinates, which would expose a mix-up of the two segments.
  put_i("ip_node_u2i", {0, 0, 0, 0, 2});
  put_r("ip_node_coord", {1, 2, 3, 4, 5, 6});
  put_r("ip_node_velo", {-1, -2, -3, -4, -5, -6});
  double xyz[3], v[3];
  node_coord_by_user_id(5, xyz);
  node_velocity_by_user_id(5, v);
  EXPECT_EQ(xyz[0], 4); EXPECT_EQ(xyz[1], 5); EXPECT_EQ(xyz[2], 6);
  EXPECT_EQ(v[0], -4); EXPECT_EQ(v[1], -5); EXPECT_EQ(v[2], -6);
}

// Every searched map over the same pattern of records: IDs 7, 9, 7 (the
// second 7 is never found), with the ID at the map's own position.
TEST_F(IdentifierMaps, SearchedMapsReturnTheFirstMatchAndZeroWhenAbsent) {
  // Each row describes one map: its segment, the integers per record, the position of the ID in
  // the record counted from 1, and how to set the count and run the search. One loop can then
  // check maps of different layouts.
  struct Map {
    const char* segment;
    int32_t width;
    int32_t id_at;
    std::function<void(int32_t)> set_count;
    std::function<int32_t(int32_t)> find;
  };
  // Lookups that take a command code are wrapped with code 0, so that absent IDs return 0 and do
  // not end the test. The coordinate systems are counted in command_count[38], not in a counter of
  // their own.
  const Map maps[] = {
      {"ip_part_i2u", 1, 1, [](int32_t n) { n_parts = n; }, [](int32_t id) { return part_u2i(id, 0); }},
      {"ip_mat_i2u", 1, 1, [](int32_t n) { n_materials = n; }, material_index_search},
      {"ip_rigid_pid", 1, 1, [](int32_t n) { n_rigid_bodies = n; }, rigid_part_u2i},
      {"ip_csys_idat", 20, 1, [](int32_t n) { command_count[38] = n; },
       [](int32_t id) { return csys_u2i(id, 0); }},
      {"ip_lc_idat", 10, 1, [](int32_t n) { n_curves = n; }, curve_u2i_search},
      {"ip_field_idata", 10, 1, [](int32_t n) { n_fields = n; }, field_u2i},
      {"ip_table_idata", 100, 1, [](int32_t n) { n_tables = n; }, table_u2i},
      {"ip_sensor_idata", 20, 1, [](int32_t n) { n_sensors = n; }, sensor_u2i},
      {"ip_joint_idata", 100, 7, [](int32_t n) { n_joints = n; }, joint_u2i},
  };
  for (const Map& m : maps) {
    SCOPED_TRACE(m.segment);
    // An empty map is tried before its segment is filled, so the search must stop on the count and
    // not depend on stored records.
    m.set_count(0);
    EXPECT_EQ(m.find(7), 0) << "no records";
    std::vector<int32_t> records(3 * m.width, 0);
    const int32_t ids[3] = {7, 9, 7};
    for (int r = 0; r < 3; ++r) {
      // For the joints, with 100 integers per record and the ID in the seventh, record 2 keeps its
      // ID at offset 100 + 6 = 106.
      records[r * m.width + m.id_at - 1] = ids[r];
      if (m.id_at != 1) records[r * m.width] = 100 + r;  // a decoy in the first integer
    }
    put_i(m.segment, records);
    m.set_count(3);
    EXPECT_EQ(m.find(7), 1) << "duplicate ID: first wins";
    EXPECT_EQ(m.find(9), 2);
    EXPECT_EQ(m.find(8), 0) << "absent";
    if (m.id_at != 1) {
      EXPECT_EQ(m.find(100), 0) << "only the ID position is compared";
    }
    // The segment still holds three records, but the count admits one, so ID 9 in the second is no
    // longer found.
    m.set_count(1);
    EXPECT_EQ(m.find(9), 0) << "records beyond the count are not searched";
    m.set_count(0);
  }
}

TEST_F(IdentifierMaps, CurvesAndFunctionsShareOneIdSpace) {
  // Function records follow the curve records in the same segment, and the search runs over both.
  // Function 2 is therefore index 2 + 2 = 4, and ID 6 stops at curve 2 before function 1 is
  // reached.
  n_curves = 2;
  n_functions = 2;
  std::vector<int32_t> records(40, 0);
  records[0] = 5;   // curve 1
  records[10] = 6;  // curve 2
  records[20] = 6;  // function 1: same ID as curve 2, never found
  records[30] = 8;  // function 2
  put_i("ip_lc_idat", records);
  EXPECT_EQ(curve_u2i_search(8), 4);
  EXPECT_EQ(curve_u2i_search(6), 2);
  EXPECT_EQ(curve_i2u(4), 8);
  EXPECT_EQ(curve_i2u(0), 0);
}

TEST_F(IdentifierMaps, ReverseMapsAnswerZeroForIndexZero) {
  n_materials = 2;
  put_i("ip_mat_i2u", {11, 12});
  put_i("ip_eos_i2u", {21});
  put_i("ip_part_i2u", {31, 32});
  std::vector<int32_t> csys(40, 0);
  // Offset 20 is the first integer of the second record, since a coordinate system takes 20
  // integers.
  csys[20] = 44;
  put_i("ip_csys_idat", csys);
  EXPECT_EQ(mat_i2u(0), 0);
  EXPECT_EQ(mat_i2u(2), 12);
  EXPECT_EQ(eos_i2u(0), 0);
  EXPECT_EQ(eos_i2u(1), 21);
  // n_parts and the coordinate system count are still zero here: these reverse maps go by the
  // index alone, so the caller must pass one that exists.
  EXPECT_EQ(part_i2u(2), 32);
  EXPECT_EQ(csys_i2u(2), 44);
}

TEST_F(IdentifierMaps, ElementMapsAreBoundedByTheLargestElementId) {
  // Up to this maximum the element map is direct, with three integers per ID in ip_element_u2i and
  // two in ip_element_u2k. ID 3 thus starts at offsets 6 and 4.
  max_element_uid = 4;
  element_count[family_hexl] = 1;
  n_shells = 1;
  // ID 1: hexl 1; ID 3: shell 1; IDs 2 and 4 absent.
  put_i("ip_element_u2i", {1, 2, 2, 0, 0, 0, 1, 100, 100, 0, 0, 0});
  put_i("ip_element_u2k", {5, 2, 0, 0, 6, 7, 0, 0});
  put_i("ip_hexl_i2u", {1});
  put_i("ip_shell_i2u", {3});
  struct Case { int32_t id, index, family; const char* why; };
  const Case cases[] = {
      {1, 1, 2, "hexahedron"}, {3, 1, 100, "shell: family as recorded"}, {2, 0, 0, "absent ID"},
      {0, 0, 0, "zero ID"},    {5, 0, 0, "beyond the largest ID"},      {-1, 0, 0, "negative"},
  };
  for (const Case& c : cases) {
    int32_t index = -1, family = -1;
    EXPECT_EQ(element_u2i(c.id, index, family), c.family) << c.why;
    EXPECT_EQ(index, c.index) << c.why;
    EXPECT_EQ(family, c.family) << c.why;
  }
  int32_t entry = -1, command_family = -1;
  // This lookup starts from an index and family, so it first needs the user ID: hexahedron 1 has
  // ID 1, whose pair is (5, 2). Shell 1 has ID 3 and gets (6, 7).
  EXPECT_EQ(element_u2k(1, 2, entry, command_family), 2);
  EXPECT_EQ(entry, 5);
  EXPECT_EQ(element_u2k(1, 100, entry, command_family), 7) << "through the shell user-ID array";
  EXPECT_EQ(entry, 6);
  // Entry held 6 from the call before, so the zero shows that a failed lookup clears it.
  EXPECT_EQ(element_u2k(1, 200, entry, command_family), 0);
  EXPECT_EQ(entry, 0);
  EXPECT_EQ(element_u2k(2, 2, entry, command_family), 0) << "index beyond the family";
  EXPECT_EQ(entry, 0);
  EXPECT_EQ(solid_element_i2u(1, 2), 1);
  // Shell 1 does have a user ID, but this function answers 0 for a family that is not solid.
  EXPECT_EQ(solid_element_i2u(1, 100), 0);
}

TEST_F(IdentifierMaps, PathMapIsBoundedByItsRoom) {
  // No counter or largest ID is set for this map; the three stored entries are its bound.
  put_i("ip_lc3d_u2i", {0, 4, 1});
  EXPECT_EQ(curve3d_u2i(2), 4);
  EXPECT_EQ(curve3d_u2i(3), 1);
  EXPECT_EQ(curve3d_u2i(0), 0);
  EXPECT_EQ(curve3d_u2i(1 << 30), 0) << "beyond the map";
}

TEST_F(IdentifierMaps, StoredCommandEntrySearches) {
  // Entries of this command are single integers, so the entry number is the position. ID 12 occurs
  // twice and the first entry is returned.
  command_count[1] = 3;
  put_i("ip_ikey", {12, 14, 12}, 1);
  EXPECT_EQ(node_command_search(12), 1);
  EXPECT_EQ(node_command_search(14), 2);
  EXPECT_EQ(node_command_search(13), 0);
  // *PART entries: n, n part IDs, four more integers.
  command_count[10] = 2;
  // Entry 1 has n = 2 and takes 7 integers, so entry 2 starts at offset 7 with n = 1. A search
  // compares the first part ID of an entry, which is why 41 is not found.
  put_i("ip_ikey", {2, 40, 41, 0, 0, 0, 0, 1, 42, 0, 0, 0, 0}, 10);
  EXPECT_EQ(part_command_search(40), 1);
  EXPECT_EQ(part_command_search(42), 2) << "stepping n + 5 integers";
  EXPECT_EQ(part_command_search(41), 0) << "second part ID of an entry";
  command_count[10] = 1;
  EXPECT_EQ(part_command_search(42), 0) << "the walk ends after the last entry";
}

TEST_F(IdentifierMaps, FindInList) {
  const int32_t list[] = {3, 5, 5, 9};
  // Positions count from 1 and the first match wins, leaving 0 free to mean "not in the list". A
  // zero or negative length compares nothing.
  EXPECT_EQ(find_in_list(5, list, 4), 2);
  EXPECT_EQ(find_in_list(9, list, 4), 4);
  EXPECT_EQ(find_in_list(9, list, 3), 0);
  EXPECT_EQ(find_in_list(3, list, 0), 0);
  EXPECT_EQ(find_in_list(3, list, -1), 0);
}
