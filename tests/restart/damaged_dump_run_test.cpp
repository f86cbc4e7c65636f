// Restart dumps whose framing is whole but whose contents are damaged:
// integers shifted far out of range, reals set to NaN or to 1e300, at
// seeded places of the work arrays, and an element's node index, are
// refused with a message that names the record (and the segment where the
// contents show which), exit code 1, before anything is restored; never a
// crash, and never a run on a damaged model.
#include <gtest/gtest.h>
#include <lzma.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "../run/kestova_run.h"
#include "database/work_arrays.h"

namespace damaged_dump_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class T>
T value_at(const std::string& bytes, size_t at) {
  T v{};
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}
template <class T>
void put_at(std::string& bytes, size_t at, T v) {
  std::memcpy(bytes.data() + at, &v, sizeof v);
}

// Where the dump's parts lie: the used lengths of the four work arrays (in
// the counters record after the 33-byte version record) and the data of
// their records, the last four of the file.
struct Layout {
  int64_t used[4];
  size_t data[4];
  explicit Layout(const std::string& dump) {
    size_t end = dump.size();
    for (int k = 0; k < 4; ++k) used[k] = value_at<int64_t>(dump, 33 + 4 + 8 * (4 + k));
    const size_t entry[4] = {4, 8, 4, 1};
    for (int k = 3; k >= 0; --k) {
      end -= static_cast<size_t>(used[k]) * entry[k] + 8;
      data[k] = end + 4;
    }
  }
  // The start (1-based entry) of a segment's first slot, from the pointer
  // slots (slot-major, kinds i, r, s, c; 16 bytes each with their framing).
  int64_t start(const std::string& dump, const char* name, int kind) const {
    int64_t first = 0, after = 0;
    db_find_slots(name, first, after, std::string_view(&"irsc"[kind], 1));
    return value_at<int64_t>(dump, 33 + 136 + static_cast<size_t>(((first - 1) * 4 + kind) * 24 + 4));
  }
};

// The dump with the integer work array's checksum made to match its
// contents: what a faulty run would have written.
std::string with_integer_checksum(std::string dump, const Layout& layout) {
  const size_t sums = dump.find("KESTOVA1") + 8 + 40;
  const uint64_t crc =
      lzma_crc64(reinterpret_cast<const uint8_t*>(dump.data() + layout.data[0]), 4 * static_cast<size_t>(layout.used[0]), 0);
  put_at<uint64_t>(dump, sums + 2 * 8, crc);
  return dump;
}

class DamagedDump : public KestovaRun {
 protected:
  // The first dump of the whole run of a restart test deck (the bar by
  // default), in the folder "whole"; empty when the run failed.
  std::string whole_run_dump(const std::string& deck = "metal_impact.k") {
    fs::remove_all(folder_ / "whole");
    fs::create_directories(folder_ / "whole");
    fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / deck, folder_ / "whole" / deck);
    const RunResult r = run_in("whole", {"i=" + deck});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.exit_code == 0 ? bytes_of(folder_ / "whole" / "kestova_database1.bin") : std::string();
  }

  // Restarts from the dump beside the files of the whole run; the run must be
  // refused with the message, nothing restored.
  void expect_refused(const std::string& dump, const std::string& message) {
    fs::remove_all(folder_ / "again");
    fs::create_directories(folder_ / "again");
    std::ofstream(folder_ / "again" / "kestova_database1.bin", std::ios::binary) << dump;
    for (const auto& entry : fs::directory_iterator(folder_ / "whole"))
      if (entry.path().extension() == ".kes" || entry.path().filename() == "kestova_database1.dat")
        fs::copy_file(entry.path(), folder_ / "again" / entry.path().filename());
    const RunResult r = run_in("again", {"d=kestova_database1.bin"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("Error: restart dump kestova_database1.bin is damaged: " + message), std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(folder_ / "again" / "energy.out")) << "nothing restored";
  }
};

TEST_F(DamagedDump, DamageIsRefusedNamingTheRecord) {
  const std::string good = whole_run_dump();
  ASSERT_FALSE(good.empty());
  const Layout layout(good);

  struct Case {
    std::string what;
    std::string dump;
    std::string message;
  };
  std::vector<Case> cases;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 pick(seed);
    std::string ints = good, nans = good, huge = good;
    for (int n = 0; n < 30; ++n) {
      const size_t at = layout.data[0] + 4 * (pick() % static_cast<size_t>(layout.used[0]));
      put_at<int32_t>(ints, at, value_at<int32_t>(ints, at) + (1 << 20));
    }
    for (int n = 0; n < 50; ++n) {
      const size_t entry = pick() % static_cast<size_t>(layout.used[1]);
      put_at<double>(nans, layout.data[1] + 8 * entry, std::nan(""));
      put_at<double>(huge, layout.data[1] + 8 * entry, 1e300);
    }
    const std::string s = std::to_string(seed);
    cases.push_back({"30 integers shifted by 2^20, seed " + s, ints, "the integer work array"});
    cases.push_back({"50 reals set to NaN, seed " + s, nans, "the double work array, segment "});
    cases.push_back({"50 reals set to 1e300, seed " + s, huge,
                     "the double work array: the contents differ from the checksum written with them"});
  }
  // The first node of the bar's first element (of 12 nodes) shifted.
  std::string node = good;
  const size_t first_node = layout.data[0] + 4 * static_cast<size_t>(layout.start(good, "ip_hexl_node", 0) - 1);
  put_at<int32_t>(node, first_node, value_at<int32_t>(node, first_node) + (1 << 20));
  cases.push_back({"a node index of an element", node,
                   "the integer work array, segment ip_hexl_node: entry 1 holds 1048577, not a node of the model "
                   "(1 to 12)"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_refused(c.dump, c.message);
  }
}

// A dump whose checksums match damaged contents (a faulty run wrote it, or
// it was edited and its checksum set again): the indices read from it are
// checked against the model all the same. Each of these restarted before
// into a crash (indices far below their tables) or a run on garbage.
TEST_F(DamagedDump, IndicesOfADumpWithMatchingChecksumsAreChecked) {
  // Deck, segment, entry within it, the shift of its value, and what the
  // refusal says of it after "segment <name>: entry <n> holds <value>, ".
  struct Case {
    const char* deck;
    const char* segment;
    int64_t entry;
    int32_t shift;
    std::string what;
  };
  const int32_t far = 1 << 20;
  // The bar (12 nodes, 11 faces), the rigid cube on the elastic one under
  // contact (16 nodes, 24 contact faces), the tied blocks with springs (50
  // nodes, 62 faces).
  const Case cases[] = {
      {"metal_impact.k", "ip_hexl_face", 1, -far, "not a face of the model (1 to 11)"},
      {"metal_impact.k", "ip_hexl_edge", 3, far, "not an edge of the model"},
      {"metal_impact.k", "ip_face_1", 1, -far, "not a node of the model (0 to 12)"},
      {"metal_impact.k", "ip_face_1", 33, far, "not a node of the model (0 to 12)"},
      {"metal_impact.k", "ip_face_4", 3, -far, "not a start in ip_face_5"},
      {"metal_impact.k", "ip_solid_group", 2, -far, "not a group start of the model (1 to 3)"},
      {"metal_impact.k", "ip_lc_idat", 2, -far, "not a pair of the model"},
      {"metal_impact.k", "ip_lc_idat", 3, far, "not a pair of the model"},
      {"metal_impact.k", "ip_hexl_node", 1, far, "not a node of the model (1 to 12)"},
      {"rigid_impact.k", "ip_icon1", 1, -far, "not a start in ip_icon2"},
      {"rigid_impact.k", "ip_jcon_free", 1, -far, "not a node of the model (1 to 16)"},
      {"rigid_impact.k", "ip_csup_conn", 1, -far, "not a node of the model (1 to 16)"},
      {"rigid_impact.k", "ip_csup_idat", 2, -far, "not a curve record of the model"},
      {"rigid_impact.k", "ip_csup_part", 12, -far, "not a part of the model"},
      {"rigid_impact.k", "ip_csup_master", 54, -far, "not a contact face of the model (0 to 24)"},
      {"tied_springs_blocks.k", "ip_spring_ptr_sn", 1, -far, "not a start in ip_spring_sn"},
      {"tied_springs_blocks.k", "ip_spring_mn", 2, -far, "not a node of the model (1 to 50)"},
      {"tied_springs_blocks.k", "ip_merge_ifail", 2, -far, "not a face of the model (0 to 62)"},
      {"tied_springs_blocks.k", "ip_jcon_node", 1, -far, "not a node of the model (1 to 50)"},
  };
  std::string deck, good;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.deck) + ", " + c.segment + " entry " + std::to_string(c.entry));
    if (deck != c.deck) {
      deck = c.deck;
      good = whole_run_dump(deck);
      ASSERT_FALSE(good.empty());
    }
    const Layout layout(good);
    std::string dump = good;
    const size_t at = layout.data[0] + 4 * static_cast<size_t>(layout.start(good, c.segment, 0) + c.entry - 2);
    const int32_t value = value_at<int32_t>(dump, at) + c.shift;
    put_at<int32_t>(dump, at, value);
    expect_refused(with_integer_checksum(dump, layout),
                   std::string("the integer work array, segment ") + c.segment + ": entry " + std::to_string(c.entry) +
                       " holds " + std::to_string(value) + ", " + c.what);
  }
}

// A command's entry count beyond the room of its records (the material
// command of the bar has one entry of two integers).
TEST_F(DamagedDump, CommandCountBeyondItsRecordsIsRefused) {
  const std::string good = whole_run_dump();
  ASSERT_FALSE(good.empty());
  const int32_t far = 1 << 20;
  std::string counted = good;
  const size_t command_tables = 33 + 136 + 40000 * 24;
  const size_t count_at = command_tables + (9 - 1) * 44 + 4;
  ASSERT_EQ(value_at<int32_t>(counted, count_at), 1);
  put_at<int32_t>(counted, count_at, far);
  expect_refused(counted, "the command tables, command 9: 1048576 entries of 2 where the integer work array has room for ");
}

}  // namespace damaged_dump_run_test
