// The entries of the result database: the first call creates the database
// (deleting an earlier run's files), restarts append or rebuild, benchmark
// mode, the mesh-only database.
#include "output/result_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "output/result_model_fixture.h"

namespace {

// Runs the writer's two entry points on a block model and reads the files back, comparing the
// order of block kinds and single words of the bodies. The writer remembers its database between
// calls, so it is reset around each test, and a reset in the middle of a test stands for a new
// process. Stale files are planted beforehand to show which ones a call removes. In the calls here
// the state number is the third argument minus one.
class ResultDatabaseTest : public ResultModelTest {
 protected:
  void SetUp() override {
    ResultModelTest::SetUp();
    reset_result_database();
    build_block(false);
    put_r("ip_node_ini_coord", std::vector<double>(3 * n_nodes, 0.0));
    put_r("ip_node_velo", std::vector<double>(3 * n_nodes, 0.0));
    put_i("ip_node_free", std::vector<int32_t>(n_nodes, 0));
    put_s("ip_node_pressure", std::vector<float>(n_nodes, 0.0f));
    const size_t values = 6 * 8 * 1000;
    for (const char* name : {"ip_hexl_stress", "ip_hexl_strain", "ip_hexl_deps", "ip_hexl_rmat"}) {
      // Most arrays get 48000 values; ip_hexl_rmat has nine in place of six, 48000 / 6 * 9 =
      // 72000.
      put_r(name, std::vector<double>(name == std::string("ip_hexl_rmat") ? values / 6 * 9 : values, 0.0));
    }
    put_r("ip_hexl_history", std::vector<double>(64 * 1000, 0.0));
    std::vector<int32_t> lochis;
    // Start positions count from 1 in steps of 64: 1, 65, up to 63937, whose 64 words end at
    // 64000, the length of ip_hexl_history.
    for (int32_t e = 0; e < 1000; ++e) lochis.push_back(1 + 64 * e);
    put_i("ip_hexl_lochis", lochis);
  }
  void TearDown() override {
    reset_result_database();
    ResultModelTest::TearDown();
  }
  std::string folder() const { return folder_.string() + "/"; }
  // The text is no valid container, so main_file can succeed only after the writer has replaced a
  // touched file.
  void touch(const std::string& name) const { std::ofstream(folder_ / name) << "old"; }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }
  StoredResultFile main_file(const std::string& name = "kestova.kes") const {
    return read_result_file((folder_ / name).string(), true);
  }
};

}  // namespace

TEST_F(ResultDatabaseTest, FreshRunReplacesAnEarlierRunsFiles) {
  for (const char* name : {"kestova.kes", "kestova_0000.kes", "kestova_0007.kes", "kestova.kes.bak"}) {
    touch(name);
  }
  write_result_state(folder(), {{"Solver Version", "v"}}, 1, 0, 0.0, 1e-6, ResultWriterSettings{});
  write_result_state(folder(), {{"Solver Version", "v"}}, 2, 0, 1e-3, 1e-6, ResultWriterSettings{});
  EXPECT_FALSE(exists("kestova_0007.kes")) << "state file of the earlier run";
  EXPECT_TRUE(exists("kestova.kes.bak")) << "not a result file name";
  EXPECT_TRUE(exists("kestova_0000.kes"));
  EXPECT_TRUE(exists("kestova_0001.kes"));
  // One set of leading blocks, then a 1000 and 1021 pair per state: the second call appends
  // instead of creating again.
  EXPECT_EQ(block_kinds(main_file()),
            (std::vector<int32_t>{1022, 1004, 1005, 1006, 1009, 1000, 1021, 1000, 1021}));
}

TEST_F(ResultDatabaseTest, WithoutAMainFileNothingIsDeleted) {
  touch("kestova_0007.kes");
  write_result_state(folder(), {}, 1, 0, 0.0, 1e-6, ResultWriterSettings{});
  EXPECT_TRUE(exists("kestova_0007.kes"));
}

TEST_F(ResultDatabaseTest, BenchmarkModeDeletesNothingAndUsesBm) {
  touch("kestova.kes");
  touch("kestova_0003.kes");
  ResultWriterSettings settings;
  settings.benchmark = 1;
  write_result_state(folder(), {}, 1, 0, 0.0, 1e-6, settings);
  EXPECT_TRUE(exists("kestova.kes"));
  EXPECT_TRUE(exists("kestova_0003.kes"));
  EXPECT_TRUE(exists("kestova_0000.bm"));
  const std::string bytes = [&] {
    std::ifstream in(folder_ / "kestova.bm", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  EXPECT_EQ(bytes.substr(0, 4), "KEBM");
}

TEST_F(ResultDatabaseTest, RestartAppendsToAnExistingMainFile) {
  write_result_state(folder(), {}, 1, 0, 0.0, 1e-6, ResultWriterSettings{});
  // Forgets the database as a new process would, so the next call must go by the file on disk.
  reset_result_database();
  write_result_state(folder(), {}, 6, 1, 0.5, 1e-6, ResultWriterSettings{});
  const StoredResultFile file = main_file();
  EXPECT_EQ(block_kinds(file),
            (std::vector<int32_t>{1022, 1004, 1005, 1006, 1009, 1000, 1021, 1000, 1021}))
      << "no second header or mesh";
  // Block 7 is the second 1000 block; argument 6 gives state 5, so the state files jump from 0000
  // to 0005.
  EXPECT_EQ(body_int32(file.blocks[7].body, 4), 5);
  EXPECT_TRUE(exists("kestova_0000.kes"));
  EXPECT_TRUE(exists("kestova_0005.kes"));
}

TEST_F(ResultDatabaseTest, RestartWithoutMainFileWritesMeshAndStateZeroFirst) {
  write_result_state(folder(), {}, 6, 1, 0.5, 1e-6, ResultWriterSettings{});
  const StoredResultFile file = main_file();
  EXPECT_EQ(block_kinds(file),
            (std::vector<int32_t>{1022, 1004, 1005, 1006, 1009, 1000, 1021, 1000, 1021}));
  EXPECT_EQ(body_int32(file.blocks[5].body, 4), 0);
  // The call passed 0.5, so a 0 here shows that block 5 belongs to the added state zero.
  EXPECT_EQ(body_float(file.blocks[5].body, 8), 0.0f);
  EXPECT_EQ(body_int32(file.blocks[7].body, 4), 5);
}

TEST_F(ResultDatabaseTest, EmptyModelWritesAndDeletesNothing) {
  touch("kestova.kes");
  n_nodes = 0;
  element_count[family_hexl] = 0;
  // With a model that is not empty this call would delete kestova.kes, so its survival shows that
  // emptiness is checked before the deletion.
  write_result_state(folder(), {}, 1, 0, 0.0, 1e-6, ResultWriterSettings{});
  write_result_mesh_only(folder(), 0);
  EXPECT_TRUE(exists("kestova.kes"));
  EXPECT_FALSE(exists("kestova_0000.kes"));
}

TEST_F(ResultDatabaseTest, MeshOnlyDatabaseReplacesEarlierFiles) {
  touch("kestova.kes");
  touch("kestova_0004.kes");
  write_result_mesh_only(folder(), 0);
  EXPECT_FALSE(exists("kestova_0004.kes"));
  const StoredResultFile file = main_file();
  EXPECT_EQ(file.header.flags, 2);
  // Neither 1022 nor 1021 is written here, and a single 1000 block stands for state 0.
  EXPECT_EQ(block_kinds(file), (std::vector<int32_t>{1004, 1005, 1006, 1009, 1000}));
  const StoredResultFile state = read_result_file((folder_ / "kestova_0000.kes").string(), false, 2);
  EXPECT_EQ(block_kinds(state), (std::vector<int32_t>{1007}));
}
