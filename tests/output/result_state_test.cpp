// Result states: a small model written as two states and read back field
// by field, the range table, and the element block rules (rigid elements,
// failed classes, damage clamping, tensor rotation), and the emergency
// result state of a fatal GPU error.
#include "output/result_state.h"

#include <gtest/gtest.h>

#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "database/array_bytes.h"
#include "database/history_tables.h"
#include "output/forming_thickness.h"
#include "report/output_file_names.h"
#include "output/result_database.h"
#include "output/result_element_blocks.h"
#include "output/result_model_fixture.h"
#include "output/result_output.h"
#include "platform/thread_teams.h"
#include "state/step_state.h"

namespace {

constexpr int32_t hex_points = 8;  // linear hexahedra
constexpr int32_t history_per_element = 64;

// The block of the model fixture with a state: part 7 of material type 2
// (history length 8: plastic strain 0, temperature 2, damage 3, yield radius
// 6), part 8 of the rigid type 4 (history length 1: temperature 0). Element
// 2 has damage 1.3 at its first point; node 5 is free.
class ResultStateTest : public ResultModelTest {
 protected:
  void SetUp() override {
    ResultModelTest::SetUp();
    build_block(false);
    ia[ip_mat_type + 1] = 4;
    his_length[2] = 8;
    his_length[4] = 1;
    const int32_t count = n * n * n;
    std::vector<double> initial, velocity;
    for (int32_t i = 0; i < 3 * n_nodes; ++i) {
      initial.push_back(ra[ip_node_coord + i] - 0.01 * (i % 3));
      velocity.push_back(0.5 * i);
    }
    put_r("ip_node_ini_coord", initial);
    put_r("ip_node_velo", velocity);
    std::vector<int32_t> free(n_nodes, 0);
    free[4] = 1;
    put_i("ip_node_free", free);
    std::vector<float> pressure;
    for (int32_t i = 0; i < n_nodes; ++i) pressure.push_back(0.25f * i);
    put_s("ip_node_pressure", pressure);

    std::vector<double> stress, strain, deps, rotation, history;
    std::vector<int32_t> lochis;
    for (int32_t k = 0; k < count * hex_points; ++k) {
      stress.insert(stress.end(), {1.0 * k, -1.0 * k, 0.5 * k, 1.0, 2.0, 3.0});
      strain.insert(strain.end(), {1e-3, 2e-3, 3e-3, 4e-3, 6e-3, 8e-3});
      deps.insert(deps.end(), {1e-6, 0.0, 0.0, 0.0, 0.0, 0.0});
      rotation.insert(rotation.end(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
    }
    for (int32_t e = 1; e <= count; ++e) {
      lochis.push_back(1 + history_per_element * (e - 1));
      const bool rigid = e % 2 == 1;
      for (int32_t p = 0; p < hex_points; ++p) {
        std::vector<double> values(8, 0.0);
        if (rigid) {
          values[0] = 300.0;
        } else {
          values[0] = 0.01 * e;                        // plastic strain
          values[2] = 290.0;                           // temperature
          values[3] = (e == 2 && p == 0) ? 1.3 : 0.5;  // damage
          values[6] = 7.0;
        }
        history.insert(history.end(), values.begin(), values.end());
      }
    }
    put_r("ip_hexl_stress", stress);
    put_r("ip_hexl_strain", strain);
    put_r("ip_hexl_deps", deps);
    put_r("ip_hexl_rmat", rotation);
    put_r("ip_hexl_history", history);
    put_i("ip_hexl_lochis", lochis);
  }

  static bool rigid(int32_t e) { return e % 2 == 1; }

  std::string state_path(int32_t k) const {
    return make_state_file_name(file("kestova.kes").string(), k);
  }

  // The entries of a range group by name.
  static std::vector<StoredRange> group(const StoredRangeTable& table, const std::string& name) {
    std::vector<StoredRange> result;
    for (const StoredRange& r : table.entries)
      if (r.name == name) result.push_back(r);
    return result;
  }
};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const StoredBlock& find_block(const StoredResultFile& file, int32_t kind, const std::string& name) {
  for (const StoredBlock& block : file.blocks) {
    if (body_int32(block.body, 0) != kind) continue;
    if (name.empty()) return block;
    const uint64_t at = kind == 1007 || kind == 1020 ? 12 : 16;
    if (std::string(reinterpret_cast<const char*>(block.body.data() + at)) == name) return block;
  }
  throw std::runtime_error("no block " + std::to_string(kind) + " " + name);
}

}  // namespace

TEST(ResultState, RotateIpTensor) {
  // A quarter turn about z: R = [[0, -1, 0], [1, 0, 0], [0, 0, 1]], stored
  // column by column.
  const double r[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const float s[6] = {1, 2, 3, 0.5f, 0, 0};
  float t[6];
  rotate_ip_tensor(s, r, t);
  const float expected[6] = {2, 1, 3, -0.5f, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(t[k], expected[k]) << "component " << k;
}

TEST(ResultState, RangeTableFillsEveryGroupToTheSlotCount) {
  // Three parts in four slots (a fourth group such as a particle
  // sub-domain): every group gets a filler entry with location and key 0.
  RangeSlots slots(4);
  for (int32_t t = 0; t < 3; ++t) {
    add_range_record(slots, t, {"Stress XX", -1.0f * t, 2.0f * t, 1, 0, 2, 10 + t});
    add_range_record(slots, t, {"Surface pressure", 1.0f, 3.0f, 1, 54, 1, 10 + t});
    add_range_record(slots, t, {"Surface pressure", 0.5f, 2.0f, 1, 54, 1, 10 + t});  // merged
    add_range_record(slots, t, {"Surface pressure", range_start_min, range_start_max, 1, 54, 2, 10 + t});
  }
  const StoredRangeTable table = parse_range_table(range_table_block(slots, 7));
  EXPECT_EQ(table.state_index, 7);
  EXPECT_EQ(table.slot_count, 4);
  ASSERT_EQ(table.entries.size(), 12u) << "three groups of four entries";
  EXPECT_EQ(table.headers, 2) << "the two pressure groups differ only in location: one header";
  for (int g = 0; g < 3; ++g) {
    const StoredRange& filler = table.entries[4 * g + 3];
    EXPECT_EQ(filler.location, 0);
    EXPECT_EQ(filler.key, 0);
    EXPECT_EQ(filler.min, 0.0f);
    EXPECT_EQ(filler.max, 0.0f);
  }
  EXPECT_EQ(table.entries[2].key, 12);
  EXPECT_EQ(table.entries[2].max, 4.0f);
  EXPECT_EQ(table.entries[5].min, 0.5f) << "merged records widen the range";
  EXPECT_EQ(table.entries[5].max, 3.0f);
  EXPECT_EQ(table.entries[9].location, 2);
  EXPECT_EQ(table.entries[9].min, 0.0f) << "a range without values is written as 0 and 0";
  EXPECT_EQ(table.entries[9].max, 0.0f);
}

TEST_F(ResultStateTest, TwoStatesReadBackFieldByField) {
  for (int32_t compress : {0, 1}) {
    ResultWriterSettings settings;
    settings.compress = compress;
    ResultWriter writer(file("kestova.kes").string(), settings, {});
    write_mesh_section(writer, true);
    write_state(writer, 0.0f, 1e-6f, 0);
    for (int32_t i = 0; i < 3 * n_nodes; i += 3) ra[ip_node_coord + i] += 1.0;
    for (int64_t i = 0; i < 6 * 8000; ++i) ra[ip_hexl_stress + i] *= 2.0;
    write_state(writer, 0.5f, 1e-6f, 1);

    const StoredResultFile main = read_result_file(file("kestova.kes").string(), true);
    ASSERT_EQ(block_kinds(main),
              (std::vector<int32_t>{1022, 1004, 1005, 1006, 1009, 1000, 1021, 1000, 1021}));
    EXPECT_EQ(body_int32(main.blocks[7].body, 4), 1);
    EXPECT_EQ(body_float(main.blocks[7].body, 8), 0.5f);

    for (int32_t k = 0; k < 2; ++k) {
      const StoredResultFile state = read_result_file(state_path(k), false, main.header.flags);
      ASSERT_EQ(block_kinds(state), (std::vector<int32_t>{1007, 1032, 1020, 1007, 1010, 1010, 1008,
                                                          1008, 1008, 1008, 1008}))
          << "state " << k;
      const byte_vector& coords = state.blocks[0].body;
      for (int32_t i = 0; i < 3 * n_nodes; ++i) {
        const double shift = (k == 0 && i % 3 == 0) ? 1.0 : 0.0;
        ASSERT_EQ(body_double(coords, 52 + 8 * i), ra[ip_node_coord + i] - shift) << i;
      }
      EXPECT_EQ(state.blocks[1].body.size(), 12u) << "one free node";
      EXPECT_EQ(body_int32(state.blocks[1].body, 8), 1005);
      EXPECT_EQ(body_float(state.blocks[2].body, 52 + 4 * 10), 2.5f) << "surface pressure";
      EXPECT_EQ(body_double(state.blocks[3].body, 52 + 8 * 7), 3.5) << "velocity";

      const byte_vector& stress = find_block(state, 1010, "Stress").body;
      ASSERT_EQ(stress.size(), 56u + 24u * 8000u);
      EXPECT_EQ(body_int32(stress, 8), 2);
      EXPECT_EQ(body_int32(stress, 12), 4001);
      const float factor = k == 0 ? 1.0f : 2.0f;
      for (int32_t e = 1; e <= 1000; ++e) {
        for (int32_t p = 0; p < hex_points; ++p) {
          const int32_t point = (e - 1) * hex_points + p;
          const float expected[6] = {1.0f * point, -1.0f * point, 0.5f * point, 1, 2, 3};
          for (int c = 0; c < 6; ++c) {
            const float value = body_float(stress, 56 + 24 * point + 4 * c);
            ASSERT_EQ(value, rigid(e) ? 0.0f : factor * expected[c]) << e << " " << p << " " << c;
          }
        }
      }
      const byte_vector& strain = find_block(state, 1010, "Strain").body;
      EXPECT_FLOAT_EQ(body_float(strain, 56 + 24 * 8 + 12), 2e-3f) << "shear halved";
      const byte_vector& damage = find_block(state, 1008, "Damage").body;
      EXPECT_FLOAT_EQ(body_float(damage, 56 + 4 * 8), 1.3f) << "element 2, point 0";
      const byte_vector& temperature = find_block(state, 1008, "Temperature").body;
      EXPECT_EQ(body_float(temperature, 56), 300.0f) << "rigid elements keep their history";
      EXPECT_EQ(body_float(temperature, 56 + 32), 290.0f);
      const byte_vector& rate = find_block(state, 1008, "Effective strain rate").body;
      // Increment (d, 0, 0, 0, 0, 0): h = 2/3 d^2, rate sqrt(h 2/3) / dt = 2/3 d / dt.
      EXPECT_NEAR(body_float(rate, 56 + 32), 2.0 / 3.0, 1e-5);
    }

    const StoredRangeTable table = parse_range_table(main.blocks[8].body);
    EXPECT_EQ(table.slot_count, 2);
    const std::vector<StoredRange> xx = group(table, "Stress XX");
    ASSERT_EQ(xx.size(), 2u);
    EXPECT_EQ(xx[0].key, 7);
    EXPECT_EQ(xx[0].min, 2.0f * 8) << "lowest point of the first type-2 element";
    EXPECT_EQ(xx[0].max, 2.0f * 7999);
    EXPECT_EQ(xx[1].key, 8);
    EXPECT_EQ(xx[1].min, 0.0f) << "rigid elements stay outside the ranges";
    EXPECT_EQ(xx[1].max, 0.0f);
    // The stress block gives 18 groups per slot: six components and twelve
    // stress measures.
    int32_t stress_groups = 0;
    for (int32_t component = 0; component < 53; ++component) {
      if (component > 5 && component < 41) continue;
      const std::vector<StoredRange> g = group(table, result_variable_name(component));
      ASSERT_EQ(g.size(), 2u) << result_variable_name(component);
      EXPECT_EQ(g[0].component, component);
      ++stress_groups;
    }
    EXPECT_EQ(stress_groups, 18);
    const std::vector<StoredRange> damage = group(table, "Damage");
    ASSERT_EQ(damage.size(), 2u);
    EXPECT_EQ(damage[0].max, 1.0f) << "a damage of 1.3 is recorded as 1";
    EXPECT_EQ(damage[0].min, 0.5f);
    const std::vector<StoredRange> x = group(table, "Coordinate X");
    ASSERT_EQ(x.size(), 2u);
    EXPECT_EQ(x[0].location, 2);
    EXPECT_EQ(x[0].max, 6.0f) << "moved by 1 in the second state";

    for (int32_t i = 0; i < 3 * n_nodes; i += 3) ra[ip_node_coord + i] -= 1.0;
    for (int64_t i = 0; i < 6 * 8000; ++i) ra[ip_hexl_stress + i] /= 2.0;
  }
}

// The element blocks are formed and written piece by piece: state files
// and ranges are the same bytes as with each block formed whole, plain and
// compressed, for pieces of one element (smaller than the 192 bytes of one
// element's stresses) on one thread and of a few elements that do not
// divide the class on three. On a team a piece is formed in runs while the
// one before goes to the file: one element a run, several, a whole class
// in one piece, and a team larger than a piece's elements.
TEST_F(ResultStateTest, ElementBlocksInPiecesWriteTheBytesOfWholeBlocks) {
  ia[ip_hexl_fail + 9] = 1;  // a failed element in the middle of a piece
  const int64_t saved_piece = result_piece_bytes;
  const int64_t saved_grain = thread_work_grain_ns;
  const int saved_threads = omp_get_max_threads();
  thread_work_grain_ns = 0;
  auto written = [&](int32_t compress, int threads, int64_t piece) {
    result_piece_bytes = piece;
    omp_set_num_threads(threads);
    std::filesystem::remove_all(file("kestova.kes"));
    std::filesystem::remove_all(state_path(0));
    ResultWriterSettings settings;
    settings.compress = compress;
    ResultWriter writer(file("kestova.kes").string(), settings, {});
    write_mesh_section(writer, true);
    write_state(writer, 0.25f, 1e-6f, 0);
    std::string main = file_bytes(file("kestova.kes").string());
    main.replace(16, 4, 4, '\0');  // the header's clock word
    return std::make_pair(main, file_bytes(state_path(0)));
  };
  for (int32_t compress : {0, 1}) {
    const auto whole = written(compress, 1, int64_t{1} << 40);
    ASSERT_GT(whole.second.size(), compress == 0 ? 24u * 8000u : 1000u);
    const struct {
      int threads;
      int64_t piece;
    } cases[] = {{1, 100}, {3, 7 * 192 + 50}, {4, 64 * 192}, {3, int64_t{1} << 40}, {8, 2 * 192}};
    for (const auto& c : cases) {
      const auto pieces = written(compress, c.threads, c.piece);
      EXPECT_EQ(pieces.second, whole.second) << "state file, compress " << compress << ", "
                                             << c.threads << " threads, pieces of " << c.piece;
      EXPECT_EQ(pieces.first, whole.first) << "main file (ranges), compress " << compress << ", "
                                           << c.threads << " threads, pieces of " << c.piece;
    }
  }
  result_piece_bytes = saved_piece;
  thread_work_grain_ns = saved_grain;
  omp_set_num_threads(saved_threads);
}

// History values in pages the run never wrote (those of a material that
// keeps nothing in its history) are zeros: a state writes them without
// reading them, which would take those pages into memory, and writes the
// bytes of a state whose zeros lie in written pages; values in written
// pages (element 2's damage, the temperatures) are written as they are.
TEST_F(ResultStateTest, HistoryInNeverWrittenPagesIsWrittenAsZerosWithoutBeingRead) {
  constexpr uintptr_t page = 4096;
  const auto address = [](int32_t element) {
    return reinterpret_cast<uintptr_t>(ra + ip_hexl_history + history_per_element * (element - 1));
  };
  const uintptr_t from = (address(101) + page - 1) & ~(page - 1), to = address(901) & ~(page - 1);
  const size_t pages = (to - from) / page;
  ASSERT_GT(pages, 50u);
  void* range = reinterpret_cast<void*>(from);
  ::madvise(range, to - from, MADV_NOHUGEPAGE);
  ASSERT_EQ(::madvise(range, to - from, MADV_DONTNEED), 0);
  const auto unwritten = [&] {
    const std::vector<bool> u = unwritten_pages(from, pages);
    return static_cast<size_t>(std::count(u.begin(), u.end(), true));
  };
  if (unwritten() != pages) GTEST_SKIP() << "the system does not tell which pages were never written";
  const auto written = [&] {
    std::filesystem::remove_all(file("kestova.kes"));
    std::filesystem::remove_all(state_path(0));
    ResultWriter writer(file("kestova.kes").string(), ResultWriterSettings{}, {});
    write_mesh_section(writer, true);
    write_state(writer, 0.25f, 1e-6f, 0);
    std::string main = file_bytes(file("kestova.kes").string());
    main.replace(16, 4, 4, '\0');  // the header's clock word
    return std::make_pair(main, file_bytes(state_path(0)));
  };
  const auto untouched = written();
  EXPECT_EQ(unwritten(), pages) << "the state read history in pages never written";

  const StoredResultFile state = read_result_file(state_path(0), false, 0);
  const byte_vector& temperature = find_block(state, 1008, "Temperature").body;
  EXPECT_EQ(body_float(temperature, 56 + 4 * 8 * 1), 290.0f) << "element 2, in a written page";
  EXPECT_EQ(body_float(temperature, 56 + 4 * 8 * 999), 290.0f) << "element 1000, in a written page";
  EXPECT_EQ(body_float(temperature, 56 + 4 * 8 * 499), 0.0f) << "element 500, never written";
  EXPECT_FLOAT_EQ(body_float(find_block(state, 1008, "Damage").body, 56 + 4 * 8), 1.3f);

  std::memset(range, 0, to - from);
  const auto zeros = written();
  EXPECT_EQ(zeros.second, untouched.second) << "state file";
  EXPECT_EQ(zeros.first, untouched.first) << "main file (ranges)";
}

TEST_F(ResultStateTest, AllFailedClassGetsZeroRangesButKeepsItsBlocks) {
  for (int32_t e = 0; e < 1000; ++e) ia[ip_hexl_fail + e] = 1;
  ResultWriter writer(file("kestova.kes").string(), ResultWriterSettings{}, {});
  write_mesh_section(writer, true);
  write_state(writer, 0.0f, 1e-6f, 0);
  const StoredResultFile main = read_result_file(file("kestova.kes").string(), true);
  const StoredResultFile state = read_result_file(state_path(0), false, 0);
  const byte_vector& failed = find_block(state, 1016, "").body;
  ASSERT_EQ(failed.size(), 12u + 4000u);
  EXPECT_EQ(body_int32(failed, 12 + 4 * 999), 6000);
  EXPECT_EQ(body_float(find_block(state, 1010, "Stress").body, 56 + 24 * 8 * 1), 8.0f)
      << "failed elements still write their values";
  const StoredRangeTable table = parse_range_table(main.blocks.back().body);
  for (const char* name : {"Stress XX", "Effective plastic strain", "Lode angle", "Surface pressure"}) {
    for (const StoredRange& r : group(table, name)) {
      EXPECT_EQ(r.min, 0.0f) << name;
      EXPECT_EQ(r.max, 0.0f) << name;
    }
  }
  const std::vector<StoredRange> damage = group(table, "Damage");
  ASSERT_EQ(damage.size(), 2u);
  EXPECT_EQ(damage[0].max, 1.0f) << "damage ranges still cover failed elements";
}

TEST_F(ResultStateTest, ReducedOutputLevelsAndSplitting) {
  ResultWriterSettings settings;
  settings.state_output_level = 1;
  settings.element_result_set = 1;
  settings.node_splitting_active = 1;
  std::vector<int32_t> n2m(n_nodes, 0);
  put_i("ip_split_n2m", n2m);
  ResultWriter writer(file("kestova.kes").string(), settings, {});
  write_mesh_section(writer, true);
  write_state(writer, 0.0f, 1e-6f, 0);
  const StoredResultFile state = read_result_file(state_path(0), false, 0);
  EXPECT_EQ(block_kinds(state), (std::vector<int32_t>{1007, 1032, 1009, 1008, 1008, 1008, 1008}))
      << "no nodal scalars or velocities at level 1; connectivity per state with splitting; "
         "reduced set: effective stress, strain rate, plastic strain, damage";
}

// Forming runs: every state carries the thinning as "Thickness reduction"
// and the current thickness as "Thickness", after the contact fields and
// before the velocities, with their ranges per part over the nodes of the
// part's elements (free nodes left out).
TEST_F(ResultStateTest, ThicknessOutputWritesThinningAndThicknessPerNode) {
  std::vector<float> thick(3 * n_nodes);
  for (int32_t i = 0; i < n_nodes; ++i) {
    thick[i] = 2.0f - 0.001f * i;                   // current thickness
    thick[n_nodes + i] = 2.0f;                      // initial thickness
    thick[2 * n_nodes + i] = 0.05f * i;             // thinning in percent
  }
  thick[4] = 100.0f;  // the free node 5 stays out of the ranges
  thick[2 * n_nodes + 4] = -50.0f;
  put_s("ip_forming_thick", thick);
  ResultWriterSettings settings;
  settings.thickness_output = 1;
  ResultWriter writer(file("kestova.kes").string(), settings, {});
  write_mesh_section(writer, true);
  write_state(writer, 0.0f, 1e-6f, 0);

  const StoredResultFile state = read_result_file(state_path(0), false, 0);
  const std::vector<int32_t> kinds = block_kinds(state);
  ASSERT_EQ(std::vector<int32_t>(kinds.begin(), kinds.begin() + 6),
            (std::vector<int32_t>{1007, 1032, 1020, 1020, 1020, 1007}));
  const struct {
    size_t block;
    const char* name;
    int64_t offset;
  } cases[] = {{3, "Thickness reduction", 2 * static_cast<int64_t>(n_nodes)},
               {4, "Thickness", 0}};
  for (const auto& c : cases) {
    const byte_vector& body = state.blocks[c.block].body;
    ASSERT_EQ(body.size(), 52u + 4u * n_nodes) << c.name;
    EXPECT_EQ(body_int32(body, 8), 3998) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data() + 12)), c.name);
    for (int32_t i = 0; i < n_nodes; ++i)
      ASSERT_EQ(body_float(body, 52 + 4 * i), thick[c.offset + i]) << c.name << " node " << i;
  }

  const StoredResultFile main = read_result_file(file("kestova.kes").string(), true);
  const StoredRangeTable table = parse_range_table(main.blocks.back().body);
  const std::vector<StoredRange> reduction = group(table, "Thickness reduction");
  const std::vector<StoredRange> thickness = group(table, "Thickness");
  ASSERT_EQ(reduction.size(), 2u);
  ASSERT_EQ(thickness.size(), 2u);
  // Node 1 (index 0) belongs to element 1 (part 8); the highest node index
  // n_nodes - 1 to the last element (part 7).
  const float last_thinning = 0.05f * (n_nodes - 1);
  EXPECT_EQ(reduction[0].key, 7);
  EXPECT_EQ(reduction[0].component, component_node_scalar);
  EXPECT_EQ(reduction[0].max, last_thinning);
  EXPECT_EQ(reduction[1].key, 8);
  EXPECT_EQ(reduction[1].min, 0.0f) << "the free node's -50 is left out";
  EXPECT_EQ(thickness[1].max, 2.0f) << "the free node's 100 is left out";
  EXPECT_EQ(thickness[0].min, 2.0f - 0.001f * (n_nodes - 1));
}

TEST_F(ResultStateTest, WithoutThicknessOutputNoThicknessBlocks) {
  ResultWriter writer(file("kestova.kes").string(), ResultWriterSettings{}, {});
  write_mesh_section(writer, true);
  write_state(writer, 0.0f, 1e-6f, 0);
  const StoredResultFile state = read_result_file(state_path(0), false, 0);
  EXPECT_THROW(find_block(state, 1020, "Thickness"), std::runtime_error);
  EXPECT_THROW(find_block(state, 1020, "Thickness reduction"), std::runtime_error);
}

// The emergency output of a fatal GPU error: one result state of the host
// data at once, whatever the clocks say.
TEST_F(ResultStateTest, GpuErrorOutputWritesOneResultStateAtOnce) {
  reset_result_database();
  const std::string folder = output_file_names.folder;
  output_file_names.folder = file("kestova.kes").parent_path().string() + "/";
  step_clock.time = 0.1;
  end_time = 1.0;
  result_elapsed = 0.0;
  result_interval = 1.0;
  output_request = terminate_request = 0;
  ASSERT_FALSE(result_state_due());
  result_output_count = 0;
  write_results_on_gpu_error();
  EXPECT_EQ(result_output_count, 1);
  EXPECT_EQ(output_request, 0) << "the scheduler clears the request it served";
  const StoredResultFile state = read_result_file(state_path(0), false, 0);
  ASSERT_FALSE(state.blocks.empty());
  EXPECT_EQ(body_double(state.blocks[0].body, 52), ra[ip_node_coord]) << "the current coordinates";
  EXPECT_FALSE(std::filesystem::exists(state_path(1)));
  reset_result_database();
  output_file_names.folder = folder;
  step_clock.time = end_time = 0.0;
  result_output_count = 0;
}
