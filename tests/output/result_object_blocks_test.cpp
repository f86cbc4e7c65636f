// The result-state blocks of the objects beside the solid elements (tied
// nodes, springs, SPR connectors, rebar trusses, fragments, glue lines, spot
// welds, material directions), of the discrete particles and of the SPH
// particles; the name table and the range slot count of the writer. The
// owners of these records are later subsystems: the records are filled by
// hand here, and a real run has none of them (their counts are 0).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "state/split_counts.h"
#include "model/run_controls.h"
#include "state/physics_counts.h"
#include "output/result_model_fixture.h"
#include "output/result_object_blocks.h"
#include "output/result_particle_blocks.h"
#include "output/result_state.h"
#include "output/result_variable_names.h"
#include "state/particle_counts.h"
#include "state/sph_counts.h"

namespace {

// Checks the block builders for everything beside the solid elements. The fixture's tests fill
// global arrays and counts by hand, call a builder and decode the returned bytes with the helpers
// at the top. Builders that take RangeSlots also append minimum and maximum records to it, so the
// order of calls on one RangeSlots shows in the result. A ResultWriter derives its SPH groups and
// slot count when constructed, so the model has to be complete before that. The last two tests
// pass a whole model through write_state and read back the state file and the main file's range
// table.
std::string name_at(const byte_vector& body, uint64_t offset) {
  const char* text = reinterpret_cast<const char*>(body.data() + offset);
  return std::string(text, strnlen(text, 40));
}

std::vector<int32_t> ints_from(const byte_vector& body, uint64_t offset) {
  std::vector<int32_t> values;
  for (uint64_t at = offset; at + 4 <= body.size(); at += 4) values.push_back(body_int32(body, at));
  return values;
}

std::vector<float> floats_from(const byte_vector& body, uint64_t offset) {
  std::vector<float> values;
  for (uint64_t at = offset; at + 4 <= body.size(); at += 4) values.push_back(body_float(body, at));
  return values;
}

// Every count this file sets, back to 0 (a real run's values).
void reset_object_counts() {
  merge_failure_record_count = spring_count = spr_connector_count = 0;
  glue_line_count = spot_weld_count = rebar_truss_count = fragment_count = 0;
  n_domain_particles = particle_subdomain_count = n_sph_particles = 0;
  for (int32_t& flag : sph_history_output) flag = 0;
}

class ResultObjects : public ResultModelTest {
 protected:
  void SetUp() override {
    ResultModelTest::SetUp();
    // The counts are globals that outlive a test, and they decide which object arrays the writer
    // reads; a leftover from an earlier test could send it to arrays this test never filled.
    reset_object_counts();
  }
  void TearDown() override {
    reset_object_counts();
    ResultModelTest::TearDown();
  }
  // Four nodes (user IDs 11 to 14), node 3 free; three parts.
  void nodes_only() {
    n_nodes = 4;
    put_i("ip_node_i2u", {11, 12, 13, 14});
    put_r("ip_node_coord", std::vector<double>(12, 0.5));
    put_r("ip_node_velo", std::vector<double>(12, 0.0));
    put_i("ip_node_free", {0, 0, 1, 0});
    put_s("ip_node_pressure", std::vector<float>(4, 0.0f));
    n_parts = 3;
    put_i("ip_part_i2u", {7, 8, 9});
  }
  // Two sub-domains: ID 61 of type 1000 with 5 particles (2 active), ID 62 of
  // type 4001 with 2 particles (both active), whose density and history start
  // at position 0.
  void two_subdomains() {
    particle_subdomain_count = 2;
    n_domain_particles = 7;
    std::vector<int32_t> table(20, 0);
    table[0] = 61, table[1] = 1000, table[2] = 5;
    table[10] = 62, table[11] = 4001, table[12] = 2;
    put_i("ip_pdomain_ipart", table);
    // A set flag marks an inactive particle: 1, 3 and 5 of the first sub-domain, none of the
    // second.
    put_i("ip_pdomain_leak", {1, 0, 1, 0, 1, 0, 0});
    std::vector<float> coord, initial, velocity;
    for (int p = 0; p < 7; ++p) {
      // Four floats are stored per particle, but the vector blocks write three; the 9 must not
      // turn up in them.
      coord.insert(coord.end(), {1.0f * p, 2.0f * p, -1.0f * p, 9.0f});
      // Each start x lies 1 below the current one, so every displacement is (1, 0, 0) with
      // magnitude 1.
      initial.insert(initial.end(), {1.0f * p - 1.0f, 2.0f * p, -1.0f * p});  // 3 per particle
      velocity.insert(velocity.end(), {3.0f, 4.0f, 0.0f, 0.0f});
    }
    put_s("ip_pdomain_coord", coord);
    put_s("ip_pdomain_ini_coord", initial);
    put_s("ip_pdomain_vout", velocity);
    put_s("ip_pdomain_pres", {1, 2, 3, 4, 5, 6, 7});
    put_s("ip_pdomain_bout", std::vector<float>(7, 0.0f));
    put_s("ip_pdomain_dens", {2.5f, 3.5f});
    // Stored quantity by quantity, not particle by particle: the second pair, 10 and 20, is the
    // effective stress of the two particles of sub-domain 62.
    put_s("ip_pdomain_hist", {0.1f, 0.2f, 10.0f, 20.0f, 0.5f, 0.6f});
  }
  // Four SPH particles of parts 5, 9, 5, 9 (two groups), particle 3
  // failed, none on a free surface.
  void sph_particles() {
    n_sph_particles = 4;
    put_i("ip_sph_part", {5, 9, 5, 9});
    put_i("ip_sph_fail", {0, 0, 1, 0});
    put_i("ip_sph_ghost", {0, 0, 0, 0});
    std::vector<float> coord, velocity;
    for (int p = 0; p < 4; ++p) {
      coord.insert(coord.end(), {1.0f * p, 0.0f, 0.0f, 0.1f * (p + 1)});
      velocity.insert(velocity.end(), {0.0f, 2.0f * p, 0.0f, 7.0f});
    }
    put_s("ip_sph_coord", coord);
    put_s("ip_sph_velo", velocity);
    put_s("ip_sph_pres", {1, 2, 3, 4});
    put_s("ip_sph_density", {5, 6, 7, 8});
    put_s("ip_sph_free_surface", std::vector<float>(4, 0.0f));
    put_i("ip_sph_idata", std::vector<int32_t>(10, 0));
  }
  // Four rebar trusses of the given group numbers, keys 20, 10, 21, 30,
  // the second failed.
  void rebar_trusses(const std::array<int32_t, 4>& groups = {1, 2, 1, 3}) {
    rebar_truss_count = 4;
    // Trusses 1 and 3 share group 1 by default but have keys 20 and 21: a group goes by the key of
    // its first truss, so 21 stays out of the expected lists.
    const int32_t keys[] = {20, 10, 21, 30};
    std::vector<int32_t> itruss(400, 0);
    std::vector<double> rtruss(400, 0.0);
    for (int t = 0; t < 4; ++t) {
      // Both arrays have 100 words per truss. Offsets here are 0-based, so the diameter at 3 is
      // the word 4 that rebar_quantity_block is asked for below.
      itruss[100 * t + 5] = groups[t];
      itruss[100 * t + 8] = t == 1 ? 1 : 0;
      itruss[100 * t + 9] = keys[t];
      rtruss[100 * t + 3] = 1.0 + t;     // diameter
      rtruss[100 * t + 7] = 0.1 * t;     // damage
      rtruss[100 * t + 11] = 100.0 * t;  // axial force
    }
    put_i("ip_rebar_itruss", itruss);
    put_r("ip_rebar_rtruss", rtruss);
  }
};

}  // namespace

TEST(ResultVariableNames, TheNameListAndItsSlots) {
  const ResultVariableNames names;
  ASSERT_EQ(names.names().size(), 163u) << "162 slots: one name has two copies and one slot";
  EXPECT_EQ(names.names().front(), "Structure");
  EXPECT_EQ(names.names().back(), "Generic vector magnitude");
  // "Damage" twice: the connector and rebar blocks use the third name, the
  // element blocks the later copy.
  EXPECT_EQ(names.connector_damage_slot(), 2);
  EXPECT_EQ(names.names()[2], "Damage");
  // The two copies of Damage have separate slots; a lookup by text gives the later one, so the
  // third name needs its own accessor.
  EXPECT_GT(names.slot("Damage"), 2);
  EXPECT_EQ(names.names()[static_cast<size_t>(names.slot("Damage"))], "Damage");
  // "Effective plastic strain" twice: one slot, the later copy.
  int32_t copies = 0, last = -1;
  for (size_t i = 0; i < names.names().size(); ++i)
    if (names.names()[i] == "Effective plastic strain") {
      ++copies;
      last = static_cast<int32_t>(i);
    }
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(names.slot("Effective plastic strain"), last);
  EXPECT_EQ(names.slot("No such quantity"), -1);
  EXPECT_EQ(names.name("No such quantity"), "");
  // Every range component names a quantity of the table.
  for (int32_t code = 0; code <= 58; ++code)
    EXPECT_GE(names.slot(result_variable_name(code)), 0) << "component " << code;
  // Blocks reserve 40 bytes for a name, for example from 8 to 48 or 20 to 60, so a longer one
  // would not fit.
  for (const std::string& name : names.names()) EXPECT_LE(name.size(), 40u) << name;
}

TEST_F(ResultObjects, RangeSlotCountTable) {
  struct Case {
    int32_t parts, particles, spr, rebar_groups, subdomains, particle_output, sph, sph_groups;
    int32_t slots;
    const char* why;
  };
  // The slot count is the largest single demand, not the sum: 3 parts and 6 connectors give 6, not
  // 9. Discrete particles demand at least 4, and sub-domains count only with particle output on,
  // so 7 of them give 7 or 4.
  const Case cases[] = {
      {3, 0, 0, 0, 0, 0, 0, 0, 3, "the parts alone"},
      {3, 100, 0, 0, 2, 0, 0, 0, 4, "discrete particles: at least 4"},
      {3, 0, 6, 0, 0, 0, 0, 0, 6, "six SPR connectors"},
      {3, 0, 0, 5, 0, 0, 0, 0, 5, "five rebar groups"},
      {3, 100, 0, 0, 7, 1, 0, 0, 7, "seven sub-domains written"},
      {3, 100, 0, 0, 7, 0, 0, 0, 4, "sub-domains not written: no slots for them"},
      {1, 0, 0, 0, 0, 0, 50, 3, 3, "an SPH-only model of three SPH parts"},
  };
  for (const Case& c : cases) {
    n_parts = c.parts;
    n_domain_particles = c.particles;
    spr_connector_count = c.spr;
    rebar_truss_count = c.rebar_groups;
    particle_subdomain_count = c.subdomains;
    n_sph_particles = c.sph;
    EXPECT_EQ(result_range_slot_count(c.particle_output, c.rebar_groups, c.sph_groups), c.slots) << c.why;
  }
}

TEST_F(ResultObjects, RebarGroupsInOrderOfFirstAppearance) {
  // Truss 3 repeats group 2, so its key 21 is dropped, while truss 2 gives group 1 its key
  // although it has failed.
  rebar_trusses({2, 1, 2, 3});
  EXPECT_EQ(rebar_groups(), (std::vector<int32_t>{20, 10, 30}))
      << "groups 2, 1, 2, 3: the keys of the first, second and fourth truss";
}

TEST_F(ResultObjects, TiesAndSpringsListOnlyWhatFailed) {
  nodes_only();
  // Three tie records: node 2 failed, node 3 failed but free, node 4 intact.
  merge_failure_record_count = 3;
  std::vector<int32_t> records(30, 0);
  // Words of a row: node number, 0, status and value. Status 2 is a failure, 1 an intact tie; the
  // node number counts from 1 and is written as the user ID, so 2 becomes 12.
  const int32_t rows[3][4] = {{2, 0, 2, 502}, {3, 0, 2, 503}, {4, 0, 1, 504}};
  for (int r = 0; r < 3; ++r)
    for (int w = 0; w < 4; ++w) records[10 * r + w] = rows[r][w];
  put_i("ip_merge_ifail", records);
  EXPECT_EQ(ints_from(failed_tie_nodes_block(5), 0), (std::vector<int32_t>{1023, 5, 12}))
      << "the free node's failed tie is not in the node list";
  // The two lists differ in length here, so their entries cannot be paired by position.
  EXPECT_EQ(ints_from(failed_tie_values_block(5), 0), (std::vector<int32_t>{1024, 5, 502, 503}))
      << "but its value is";
  spring_count = 3;
  put_i("ip_spring_i2u", {71, 72, 73});
  put_i("ip_spring_fail", {0, 0, 0});
  EXPECT_TRUE(failed_springs_block(5).empty()) << "all springs intact: no block";
  ia[ip_spring_fail + 1] = 1;
  EXPECT_EQ(ints_from(failed_springs_block(5), 0), (std::vector<int32_t>{1027, 5, 72}));
}

TEST_F(ResultObjects, ConnectorAndRebarBlocksWithTheirRanges) {
  spr_connector_count = 2;
  std::vector<int32_t> idata(100, 0);
  idata[0] = 401;
  idata[50] = 402;
  std::vector<double> rdata(120, 0.0);
  for (int c = 0; c < 2; ++c) {
    // Words count from 1: word 31 of connector 1 is 0.5 * 31 = 15.5, and connector 2 adds 1 to
    // each.
    for (int w = 31; w <= 44; ++w) rdata[60 * c + w - 1] = 0.5 * w + c;
    // Index 44 is word 45, just after the words 31 to 44 of the state block, so damage is not part
    // of that block.
    rdata[60 * c + 44] = 0.25 * (c + 1);  // damage
  }
  put_i("ip_spr_idata", idata);
  put_r("ip_spr_rdata", rdata);
  rebar_trusses();
  const std::vector<int32_t> keys = rebar_groups();
  RangeSlots slots(3);

  const byte_vector state = spr_state_block(0);
  ASSERT_EQ(state.size(), 8u + 2 * 14 * 4);
  EXPECT_EQ(body_float(state, 8), 15.5f) << "connector 1, word 31";
  EXPECT_EQ(body_float(state, 8 + 14 * 4), 16.5f) << "connector 2, word 31";
  const byte_vector damage = spr_damage_block(0, "Damage", slots);
  EXPECT_EQ(name_at(damage, 8), "Damage");
  EXPECT_EQ(floats_from(damage, 48), (std::vector<float>{0.25f, 0.5f}));
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(slots[c].size(), 1u);
    EXPECT_EQ(slots[c][0].key, 401 + c);
    EXPECT_EQ(slots[c][0].min, slots[c][0].max) << "one connector: min equals max";
    EXPECT_EQ(slots[c][0].entity_kind, 16);
    EXPECT_EQ(slots[c][0].location, 6);
  }

  EXPECT_EQ(ints_from(rebar_status_block(0), 8), (std::vector<int32_t>{0, 1, 0, 0}));
  // A fresh set of slots: in the used one the connector records would come first and break the
  // size checks below.
  RangeSlots rebar(3);
  // The failed truss 2 is written and ranged like the others, which is why group 2 has the range 2
  // to 2.
  const byte_vector diameter = rebar_quantity_block(0, 4, "Diameter", keys, rebar);
  EXPECT_EQ(name_at(diameter, 8), "Diameter");
  EXPECT_EQ(floats_from(diameter, 48), (std::vector<float>{1, 2, 3, 4}));
  // Groups numbered in order of first appearance, as the rebar set-up
  // numbers them: group 1 (slot 0, key 20) trusses 1 and 3; group 2 (key
  // 10) truss 2; group 3 (key 30) truss 4.
  const float low[] = {1, 2, 4}, high[] = {3, 2, 4};
  const int32_t slot_keys[] = {20, 10, 30};
  for (int g = 0; g < 3; ++g) {
    ASSERT_EQ(rebar[g].size(), 1u);
    EXPECT_EQ(rebar[g][0].min, low[g]) << "group " << g + 1;
    EXPECT_EQ(rebar[g][0].max, high[g]) << "group " << g + 1;
    EXPECT_EQ(rebar[g][0].key, slot_keys[g]);
    EXPECT_EQ(rebar[g][0].entity_kind, 8);
    EXPECT_EQ(rebar[g][0].location, 5);
  }
}

TEST_F(ResultObjects, FragmentGlueLineSpotWeldAndDirectionLayouts) {
  // Two fragments of 2 and 3 members.
  fragment_count = 2;
  put_i("ip_frag_num", {2, 3});
  // Member lists follow each other without separators; fragment 2 starts after the 2 members of
  // fragment 1, at 7.
  put_i("ip_frag_list", {5, 6, 7, 8, 9});
  put_s("ip_frag_mass", {1.5f, 2.5f});
  put_s("ip_frag_velo", {1, 2, 3, 4, 5, 6});
  put_s("ip_frag_cog", {7, 8, 9, 10, 11, 12});
  put_s("ip_frag_spin", {13, 14, 15, 16, 17, 18});
  const byte_vector fragment = fragment_block(3, 2, 2);
  ASSERT_EQ(fragment.size(), 72u) << "a fragment of 3 members";
  EXPECT_EQ(ints_from(fragment, 0)[0], 1053);
  EXPECT_EQ(body_int32(fragment, 8), 64);
  EXPECT_EQ(body_int32(fragment, 12), 2);
  EXPECT_EQ(body_float(fragment, 16), 2.5f);
  EXPECT_EQ(body_float(fragment, 20), 0.0f);
  EXPECT_EQ(floats_from(fragment, 24).front(), 4.0f) << "velocity of fragment 2";
  EXPECT_EQ(body_float(fragment, 36), 10.0f) << "centre of gravity";
  EXPECT_EQ(body_float(fragment, 48), 16.0f) << "angular velocity";
  EXPECT_EQ(ints_from(fragment, 60), (std::vector<int32_t>{7, 8, 9})) << "members after fragment 1's";

  // A glue line over points 2 and 3; its word 4 holds a float's bits.
  std::vector<int32_t> line(100, 0);
  const float width = 0.75f;
  int32_t width_bits;
  // Copies the bits; an assignment would convert 0.75 to the integer 0.
  std::memcpy(&width_bits, &width, 4);
  line[0] = 44;
  // Words 2 and 3 are the first and last point, both included: 3 - 2 + 1 = 2 points.
  line[1] = 2;
  line[2] = 3;
  line[3] = width_bits;
  put_i("ip_glue_line_idata", line);
  std::vector<double> points(60, 0.0);
  // Each value names its place, 100 * point + word, so 217 is word 17 of point 2 and the expected
  // list shows which words are written.
  for (int p = 0; p < 3; ++p)
    for (int w = 1; w <= 20; ++w) points[20 * p + w - 1] = 100.0 * (p + 1) + w;
  put_r("ip_glue_point_rdata", points);
  const byte_vector glue = glue_line_block(0, 1);
  EXPECT_EQ(ints_from(glue, 0).size(), 5u + 8u);
  EXPECT_EQ(body_int32(glue, 8), 44);
  EXPECT_EQ(body_int32(glue, 12), 2) << "point count";
  // A conversion of the stored integer would give about 1.06e9 in place of 0.75.
  EXPECT_EQ(body_float(glue, 16), 0.75f) << "word 4 copied unchanged";
  EXPECT_EQ(floats_from(glue, 20), (std::vector<float>{217, 218, 219, 213, 317, 318, 319, 313}));

  // A spot-weld list of one point.
  std::vector<int32_t> list(100, 0);
  list[0] = 55;
  list[1] = list[2] = 1;
  put_i("ip_sw_idata", list);
  std::vector<double> list_reals(100, 0.0);
  list_reals[6] = 0.5;
  list_reals[7] = 0.25;
  put_r("ip_sw_rdata", list_reals);
  std::vector<int32_t> point_ints(20, 0);
  point_ints[0] = 901;
  put_i("ip_sw_point_idata", point_ints);
  std::vector<double> point_reals(20, 0.0);
  for (int w = 1; w <= 20; ++w) point_reals[w - 1] = w;
  put_r("ip_sw_point_rdata", point_reals);
  const byte_vector weld = spot_weld_list_block(0, 1);
  ASSERT_EQ(weld.size(), 24u + 32u) << "a list of one point";
  EXPECT_EQ(body_int32(weld, 8), 55);
  EXPECT_EQ(body_int32(weld, 12), 1);
  EXPECT_EQ(body_float(weld, 16), 0.5f);
  EXPECT_EQ(body_float(weld, 20), 0.25f);
  EXPECT_EQ(body_int32(weld, 24), 901);
  EXPECT_EQ(floats_from(weld, 28), (std::vector<float>{14, 15, 16, 17, 18, 19, 13}));

  // Two direction groups: material 3 (elements 1001, 1002; one direction
  // each), material 4 (element 1003; two directions).
  MaterialDirections directions;
  directions.group_count = 2;
  directions.material_ids = {3, 4};
  directions.directions_per_element = {1, 2};
  directions.element_start = {1, 3, 4};
  // Start entries count from 1, with one more entry than groups to end the last. They count
  // vectors, not floats: group 2 holds vectors 3 and 4, which are floats 7 to 12.
  directions.vector_start = {1, 3, 5};
  directions.elements = {1001, 1002, 1003};
  directions.vectors = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0.5, 0};
  // The group index counts from 0, unlike the line and list numbers passed above: 1 is material 4.
  EXPECT_EQ(ints_from(direction_elements_block(2, directions, 1), 0),
            (std::vector<int32_t>{1056, 2, 4, 1003}));
  const byte_vector vectors = direction_vectors_block(2, directions, 1);
  EXPECT_EQ(ints_from(vectors, 0).size(), 4u + 6u);
  EXPECT_EQ(body_int32(vectors, 8), 4);
  EXPECT_EQ(body_int32(vectors, 12), 2);
  EXPECT_EQ(floats_from(vectors, 16), (std::vector<float>{0, 0, 1, 0.5f, 0.5f, 0}));
}

TEST_F(ResultObjects, SubdomainBlocksAndTheirRanges) {
  two_subdomains();
  const std::vector<Subdomain> domains = particle_subdomains();
  ASSERT_EQ(domains.size(), 2u);
  // The particle arrays are shared, so sub-domain 62 starts after the 5 particles of 61. Density
  // and history need a separate offset, as they hold values for 62 alone.
  EXPECT_EQ(domains[1].offset, 5);
  EXPECT_EQ(domains[1].history_offset, 0) << "the first high-type sub-domain reads from position 0";

  const byte_vector status = domain_status_block(0, domains[0]);
  // 20 bytes of head and one byte per particle, so the length need not be a multiple of 4.
  ASSERT_EQ(status.size(), 25u) << "5 particles, 2 active";
  EXPECT_EQ(body_int32(status, 8), 61);
  EXPECT_EQ(body_int32(status, 12), 1000);
  EXPECT_EQ(body_int32(status, 16), 2);
  // The bytes are the inverse of the leak flags 1, 0, 1, 0, 1: here 1 means active.
  EXPECT_EQ(byte_vector(status.begin() + 20, status.end()), (byte_vector{0, 1, 0, 1, 0}));

  RangeSlots slots(4);
  const byte_vector coordinates = domain_vector_block(0, domains[0], 2000, 0, slots);
  ASSERT_EQ(coordinates.size(), 20u + 12u * 5);
  // Particle 5 is inactive, yet its coordinates are written; activity affects the ranges, not the
  // values.
  EXPECT_EQ(body_float(coordinates, 20 + 12 * 4), 4.0f) << "x of the fifth particle";
  // Displacement adds ranges without a block. It has to run between the two vector calls, since
  // records are appended and the list below is compared in order.
  add_domain_displacement_ranges(domains[0], 0, slots);
  domain_vector_block(0, domains[0], 2001, 0, slots);
  struct Expect {
    const char* name;
    int32_t component;
    float min, max;
  };
  // Active particles 2 and 4 (indices 1 and 3).
  const Expect expected[] = {
      {"Coordinate X", 18, 1, 3}, {"Coordinate Y", 19, 2, 6}, {"Coordinate Z", 20, -3, -1},
      {"Displacement X", 21, 1, 1}, {"Displacement Y", 22, 0, 0}, {"Displacement Z", 23, 0, 0},
      {"Displacement Magnitude", 24, 1, 1}, {"Velocity X", 25, 3, 3}, {"Velocity Y", 26, 4, 4},
      {"Velocity Z", 27, 0, 0}, {"Velocity Magnitude", 28, 5, 5}};
  // 3 coordinate records, which have no magnitude, and 4 each for displacement and velocity.
  // Particles 2 and 4 have z of -1 and -3, so the minimum is -3 and the maximum -1.
  ASSERT_EQ(slots[0].size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const RangeRecord& r = slots[0][i];
    EXPECT_EQ(r.name, expected[i].name);
    EXPECT_EQ(r.component, expected[i].component) << r.name;
    EXPECT_EQ(r.min, expected[i].min) << r.name;
    EXPECT_EQ(r.max, expected[i].max) << r.name;
    EXPECT_EQ(r.entity_kind, 32);
    EXPECT_EQ(r.location, 7);
    EXPECT_EQ(r.key, 61);
  }

  // No active particle: every value written, ranges 0 and 0.
  for (int p = 0; p < 5; ++p) ia[ip_pdomain_leak + p] = 1;
  RangeSlots none(4);
  // domains was filled before the flags changed, so the 0 ranges show that the builder reads the
  // flags when called.
  const byte_vector pressure = domain_scalar_block(0, domains[0], "Pressure", ip_pdomain_pres, 0, none);
  EXPECT_EQ(body_int32(pressure, 16), 3996);
  EXPECT_EQ(floats_from(pressure, 60), (std::vector<float>{1, 2, 3, 4, 5}));
  ASSERT_EQ(none[0].size(), 1u);
  // The record already holds 0 here, while an SPH slot without values keeps its minimum above its
  // maximum until it is written.
  EXPECT_EQ(none[0][0].min, 0.0f);
  EXPECT_EQ(none[0][0].max, 0.0f);
}

TEST_F(ResultObjects, SphBlocksRangesAndFailedList) {
  nodes_only();
  sph_particles();
  // Built after the particles are in place: it takes the SPH groups and the reference coordinates
  // for the displacements from them.
  ResultWriter writer(path(), ResultWriterSettings{}, {});
  EXPECT_EQ(writer.sph_parts, (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(writer.sph_particle_group, (std::vector<int32_t>{0, 1, 0, 1}));
  ASSERT_EQ(writer.range_slot_count, 3) << "three parts cover the two SPH groups";
  RangeSlots slots(3);
  const byte_vector coordinates = sph_vector_block(writer, 0, 2000, "Coordinate", ip_sph_coord, slots);
  EXPECT_EQ(body_int32(coordinates, 8), 2000);
  EXPECT_EQ(name_at(coordinates, 12), "Coordinate");
  ASSERT_EQ(coordinates.size(), 52u + 12u * 4);
  EXPECT_EQ(body_float(coordinates, 52 + 12 * 3), 3.0f);
  // Group 5 (slot 0): particle 1 (particle 3 failed); group 9 (slot 1):
  // particles 2 and 4; slot 2 has no group: key 0, no value.
  ASSERT_EQ(slots[0].size(), 3u) << "x, y, z; no magnitude for coordinates";
  EXPECT_EQ(slots[0][0].key, 5);
  EXPECT_EQ(slots[0][0].min, 0.0f);
  EXPECT_EQ(slots[0][0].max, 0.0f) << "the failed particle 3 (x = 2) is left out";
  EXPECT_EQ(slots[1][0].key, 9);
  EXPECT_EQ(slots[1][0].min, 1.0f);
  EXPECT_EQ(slots[1][0].max, 3.0f);
  EXPECT_EQ(slots[2][0].key, 0);
  EXPECT_GT(slots[2][0].min, slots[2][0].max) << "no value: written as 0 and 0";
  EXPECT_EQ(slots[0][0].entity_kind, 4);
  EXPECT_EQ(slots[0][0].location, 4);

  // Displacement ranges only, against the coordinates at creation.
  sa[ip_sph_coord + 4 * 1] += 0.5f;
  RangeSlots moved(3);
  // Code 2003 yields no block but still fills the ranges, so an empty return is not an error.
  EXPECT_TRUE(sph_vector_block(writer, 0, 2003, "", ip_sph_coord, moved).empty());
  ASSERT_EQ(moved[1].size(), 4u);
  EXPECT_EQ(moved[1][0].name, "Displacement X");
  EXPECT_EQ(moved[1][0].max, 0.5f);
  EXPECT_EQ(moved[1][3].name, "Displacement Magnitude");

  const byte_vector pressure = sph_scalar_block(writer, 0, 3997, "Pressure", sa + ip_sph_pres, slots);
  EXPECT_EQ(floats_from(pressure, 52), (std::vector<float>{1, 2, 3, 4}));

  // Particles are numbered from 0 here, so particle 3 is listed as 2.
  EXPECT_EQ(ints_from(sph_failed_block(4), 0), (std::vector<int32_t>{1018, 4, 2})) << "failed only";
  ia[ip_sph_ghost + 3] = 1;
  EXPECT_EQ(ints_from(sph_failed_block(4), 0), (std::vector<int32_t>{1018, 4, 2, 3}))
      << "with ghosts: failed and ghost particles together";
  ia[ip_sph_ghost + 3] = 0;
  ia[ip_sph_fail + 2] = 0;
  EXPECT_TRUE(sph_failed_block(4).empty()) << "neither: no block";
}

// One state of a model with every kind of object: the blocks in their
// order, read back from the state file, and the range table of the main
// file with its slots.
TEST_F(ResultObjects, AStateWithEveryObjectKindReadBack) {
  nodes_only();
  merge_failure_record_count = 1;
  // Status 2 on a node that is not free, so both tie blocks appear; with node 3 the value would be
  // listed and the node not.
  put_i("ip_merge_ifail", {2, 0, 2, 77, 0, 0, 0, 0, 0, 0});
  spring_count = 1;
  put_i("ip_spring_i2u", {71});
  put_i("ip_spring_fail", {1});
  rebar_trusses();
  fragment_count = 1;
  put_i("ip_frag_num", {1});
  put_i("ip_frag_list", {3});
  put_s("ip_frag_mass", {1.0f});
  for (const char* name : {"ip_frag_velo", "ip_frag_cog", "ip_frag_spin"}) put_s(name, {0, 0, 0});
  two_subdomains();
  sph_particles();
  ResultWriterSettings settings;
  settings.particle_output = 1;
  ResultWriter writer(path(), settings, {});
  EXPECT_EQ(writer.range_slot_count, 4) << "three parts, raised to 4 by the discrete particles";
  write_state(writer, 0.5f, 1e-3f, 0);

  const StoredResultFile state = read_result_file(make_state_file_name(path(), 0), false);
  // Sub-domain 61 has two vectors and two scalars; 62 adds density and three history quantities,
  // hence four more 1051 blocks. The closing 1018 is there because SPH particle 3 failed.
  const std::vector<int32_t> expected = {
      1007, 1023, 1024, 1032, 1027, 1030, 1031, 1031, 1031, 1031, 1031, 1053, 1020, 1007,
      1050, 1052, 1052, 1051, 1051,                          // sub-domain 61
      1050, 1052, 1052, 1051, 1051, 1051, 1051, 1051, 1051,  // sub-domain 62 with history
      1013, 1013, 1014, 1014, 1014, 1018};
  EXPECT_EQ(block_kinds(state), expected);
  // Index 24 follows from 14 blocks before the sub-domains, 5 of sub-domain 61, then 1050, two
  // 1052 and two 1051 of sub-domain 62. A block added earlier shifts this and the index 26 below.
  const StoredBlock& density = state.blocks[24];
  EXPECT_EQ(name_at(density.body, 20), "Density");
  EXPECT_EQ(floats_from(density.body, 60), (std::vector<float>{2.5f, 3.5f}));
  EXPECT_EQ(name_at(state.blocks[26].body, 20), "Effective stress");
  EXPECT_EQ(floats_from(state.blocks[26].body, 60), (std::vector<float>{10.0f, 20.0f}));

  const StoredResultFile main = read_result_file(path(), false);
  // No mesh section was written in this test, so the main file holds just the state's index entry
  // and its range table.
  ASSERT_EQ(block_kinds(main), (std::vector<int32_t>{1000, 1021}));
  const StoredRangeTable table = parse_range_table(main.blocks[1].body);
  EXPECT_EQ(table.slot_count, 4);
  EXPECT_EQ(table.entries.size() % 4, 0u) << "every group has one entry per slot";
  int32_t rebar_diameters = 0, subdomain_pressures = 0, sph_pressures = 0;
  for (const StoredRange& r : table.entries) {
    if (r.name == "Diameter") {
      ++rebar_diameters;
      // The filler for slot 4 has location 0, so its entity kind is not checked.
      if (r.location != 0) {
        EXPECT_EQ(r.entity_kind, 8);
      }
    }
    // Sub-domains have records in the first two slots and the fillers of the others do not match
    // here, whereas SPH adds a record to every slot, used or not, and so reaches 4.
    if (r.name == "Pressure" && r.entity_kind == 32 && r.location == 7) ++subdomain_pressures;
    if (r.name == "Pressure" && r.entity_kind == 4 && r.location == 4) ++sph_pressures;
  }
  EXPECT_EQ(rebar_diameters, 4) << "three groups and a filler";
  EXPECT_EQ(subdomain_pressures, 2) << "one per sub-domain";
  EXPECT_EQ(sph_pressures, 4) << "one per slot";
}

// An SPH-only model (one part, no nodes) whose particles belong to three
// SPH parts: each SPH part gets its own range slot, none past the end.
TEST_F(ResultObjects, AnSphOnlyModelHasASlotForEverySphPart) {
  n_parts = 1;
  sph_particles();
  // Particle 3 is the failed one, so part 11 has no live particle; it must still get its group,
  // slot and key.
  ia[ip_sph_part + 2] = 11;  // parts 5, 9, 11, 9
  ResultWriter writer(path(), ResultWriterSettings{}, {});
  ASSERT_EQ(writer.range_slot_count, 3);
  write_state(writer, 0.0f, 0.0f, 0);
  const StoredResultFile state = read_result_file(make_state_file_name(path(), 0), false);
  EXPECT_EQ(block_kinds(state), (std::vector<int32_t>{1013, 1013, 1014, 1014, 1014, 1018}))
      << "no node blocks: only the SPH section";
  const StoredResultFile main = read_result_file(path(), false);
  const StoredRangeTable table = parse_range_table(main.blocks.at(1).body);
  std::vector<int32_t> keys;
  for (const StoredRange& r : table.entries)
    if (r.name == "SPH density") keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<int32_t>{5, 9, 11}));
}
