// Growth of the work arrays: the length rule, the direct path, the spill
// through the scratch file and the out-of-memory stop.
#include <fstream>

#include "db_fixture.h"

using ArrayGrowth = DatabaseTest;

TEST(GrowthRule, NewLengthAndIncrement) {
  const struct {
    int kind;
    int64_t size, increment, request;
    int64_t new_length, new_increment;
    const char* why;
  } cases[] = {
      {db_kind_i, 0, 0, 6553600, 6553601, 0, "first allocation: exactly the request plus one"},
      {db_kind_r, 500000000, 40000000, 500000000, 550000000, 50000000, "a tenth beats the increment"},
      {db_kind_c, 200000000, 20000000, 200000000, 240000000, 40000000, "a fifth for characters"},
      {db_kind_i, 1000, 20000000, 1000, 20001000, 20000000, "small array grows by the increment"},
      {db_kind_i, 1000, 20000000, 900000000, 900000001, 20000000, "far request: request plus one"},
      {db_kind_i, 123456789, 0, 123456789, 123456789 + 12345679, 12345679,
       "the tenth is formed in single precision"},
      {db_kind_i, 6553601, 0, 6553601, 6553601 + 655360, 655360, "single-precision tenth"},
      {db_kind_i, 30000000000, 20000000, 30000000000, 30020000000, 20000000,
       "a tenth beyond 32 bits keeps the increment"},
  };
  for (const auto& c : cases) {
    int64_t increment = c.increment;
    EXPECT_EQ(db_next_length(c.kind, c.size, increment, c.request), c.new_length) << c.why;
    EXPECT_EQ(increment, c.new_increment) << c.why;
  }
}

TEST_F(ArrayGrowth, RequestBelowTheLengthLeavesTheArrayAlone) {
  db_alloc(10, "i");
  ASSERT_EQ(ia_size, 11);
  int32_t* storage = ia;
  db_alloc(10, "i");
  EXPECT_EQ(ia_size, 11);
  EXPECT_EQ(ia, storage);
  EXPECT_TRUE(folder_is_empty()) << "no scratch file without a spill";
  db_alloc(11, "i");
  EXPECT_EQ(ia_size, 12) << "a request equal to the length grows";
}

TEST_F(ArrayGrowth, KindIsJudgedByItsFirstLetter) {
  db_alloc(5, "real");
  EXPECT_EQ(ra_size, 6);
  EXPECT_DB_STOP(db_alloc(5, "R"), "^ Invalid array type in db_alloc\n$");
  EXPECT_DB_STOP(db_alloc(5, "x"), "^ Invalid array type in db_alloc\n$");
}

namespace {

int refused_beside = 0;
bool refuse_beside_old(DbAllocAttempt attempt, int, int64_t) {
  if (attempt == DbAllocAttempt::beside_old) {
    ++refused_beside;
    return false;
  }
  return true;
}
bool refuse_growth(DbAllocAttempt attempt, int, int64_t) {
  return attempt == DbAllocAttempt::first || attempt == DbAllocAttempt::restore_old;
}

}  // namespace

// Contents survive a growth through either path, for every kind.
TEST_F(ArrayGrowth, ContentsSurviveDirectAndSpilledGrowth) {
  for (bool spill : {false, true}) {
    db_reset();
    refused_beside = 0;
    db_allocation_gate = spill ? refuse_beside_old : nullptr;
    db_alloc(1000, "i");
    db_alloc(1000, "r");
    db_alloc(1000, "s");
    db_alloc(1000, "c");
    for (int k = 1; k <= 1001; ++k) {
      ia[k] = 7 * k;
      ra[k] = 0.5 * k;
      sa[k] = 0.25f * k;
      ca[k] = static_cast<char>('a' + k % 26);
    }
    for (const char* kind : {"i", "r", "s", "c"}) db_alloc(5000, kind);
    EXPECT_EQ(refused_beside, spill ? 4 : 0);
    EXPECT_EQ(ia_size, 5001);
    for (int k = 1; k <= 1001; ++k) {
      ASSERT_EQ(ia[k], 7 * k) << "spill " << spill;
      ASSERT_EQ(ra[k], 0.5 * k) << "spill " << spill;
      ASSERT_EQ(sa[k], 0.25f * k) << "spill " << spill;
      ASSERT_EQ(ca[k], static_cast<char>('a' + k % 26)) << "spill " << spill;
    }
    EXPECT_TRUE(folder_is_empty()) << "no scratch file is left behind";
  }
}

// While the old contents are on disk the scratch file has no name: a run
// killed in the middle of a spill leaves nothing in the folder.
int spills_seen = 0;
std::filesystem::path spill_folder;
bool folder_empty_during_spill = false;
bool look_during_spill(DbAllocAttempt attempt, int, int64_t) {
  if (attempt == DbAllocAttempt::beside_old) return false;
  if (attempt == DbAllocAttempt::after_release) {
    ++spills_seen;
    folder_empty_during_spill = std::filesystem::is_empty(spill_folder);
  }
  return true;
}

TEST_F(ArrayGrowth, ScratchFileHasNoNameWhileTheContentsAreOnDisk) {
  db_alloc(100, "r");
  for (int k = 1; k <= 101; ++k) ra[k] = k;
  spill_folder = folder_;
  db_allocation_gate = look_during_spill;
  db_alloc(1000, "r");
  EXPECT_EQ(spills_seen, 1);
  EXPECT_TRUE(folder_empty_during_spill);
  for (int k = 1; k <= 101; ++k) ASSERT_EQ(ra[k], k);
}

// Another run with the same prefix may be spilling: its file is not touched.
TEST_F(ArrayGrowth, SpillLeavesAnotherRunsScratchFileAlone) {
  {
    std::ofstream other(file("mem.tmp"));
    other << "another run's data";
  }
  db_allocation_gate = refuse_beside_old;
  db_alloc(100, "i");
  for (int k = 1; k <= 101; ++k) ia[k] = k;
  db_alloc(300, "i");
  for (int k = 1; k <= 101; ++k) ASSERT_EQ(ia[k], k);
  std::ifstream other(file("mem.tmp"));
  std::string contents;
  std::getline(other, contents);
  EXPECT_EQ(contents, "another run's data");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            1);
}

// When the larger block cannot be had even after the old one went to disk,
// the contents come back into memory and the run stops non-zero.
TEST_F(ArrayGrowth, OutOfMemoryKeepsTheContentsAndStops) {
  db_alloc(100, "r");
  for (int k = 1; k <= 101; ++k) ra[k] = k;
  db_allocation_gate = refuse_growth;
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        std::atexit([] {
          bool intact = ra_size == 101;
          for (int k = 1; k <= 101; ++k) intact = intact && ra[k] == k;
          std::fprintf(stderr, intact ? "contents intact\n" : "contents lost\n");
        });
        db_alloc(1000, "r");
      },
      testing::ExitedWithCode(1), "^ Error, out of memory\ncontents intact\n$");
  EXPECT_TRUE(folder_is_empty()) << "the scratch file is removed once the contents are back";
}

// Storage added by a growth comes zero-filled through either path: the
// clearing of new room relies on it past the last entry ever written.
TEST_F(ArrayGrowth, GrownStorageReadsZero) {
  for (bool spill : {false, true}) {
    db_reset();
    db_allocation_gate = spill ? refuse_beside_old : nullptr;
    for (const char* kind : {"i", "r", "s", "c"}) db_alloc(1000, kind);
    for (int k = 1; k <= 1001; ++k) {
      ia[k] = -1;
      ra[k] = -1.0;
      sa[k] = -1.0f;
      ca[k] = 'x';
    }
    for (const char* kind : {"i", "r", "s", "c"}) db_alloc(300000, kind);
    for (int k = 1002; k <= 300001; ++k) {
      ASSERT_EQ(ia[k], 0) << "spill " << spill << " entry " << k;
      ASSERT_EQ(ra[k], 0.0) << "spill " << spill << " entry " << k;
      ASSERT_EQ(sa[k], 0.0f) << "spill " << spill << " entry " << k;
      ASSERT_EQ(ca[k], '\0') << "spill " << spill << " entry " << k;
    }
    EXPECT_EQ(ia[1001], -1) << "spill " << spill;
  }
  db_allocation_gate = nullptr;
}

// Growth within an array's reserved address space leaves it where it is;
// growth past the reservation moves it with its contents, the added storage
// zero. Either way nothing is copied entry by entry by the caller.
TEST_F(ArrayGrowth, GrowthStaysInPlaceWithinTheReservation) {
  const size_t reservation = db_reservation_bytes;
  for (const size_t reserved : {reservation, size_t{65536}}) {
    db_reset();
    db_reservation_bytes = reserved;
    for (const char* kind : {"i", "r", "s", "c"}) db_alloc(1000, kind);
    for (int k = 1; k <= 1001; ++k) {
      ia[k] = 3 * k;
      ra[k] = 0.5 * k;
      sa[k] = 0.25f * k;
      ca[k] = static_cast<char>('a' + k % 26);
    }
    const void* before[4] = {ia, ra, sa, ca};
    for (const char* kind : {"i", "r", "s", "c"}) db_alloc(100000, kind);
    const void* after[4] = {ia, ra, sa, ca};
    if (reserved == reservation) {
      for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(after[kind], before[kind]) << "kind " << kind;
    }
    for (int k = 1; k <= 1001; ++k) {
      ASSERT_EQ(ia[k], 3 * k) << "reservation " << reserved;
      ASSERT_EQ(ra[k], 0.5 * k) << "reservation " << reserved;
      ASSERT_EQ(sa[k], 0.25f * k) << "reservation " << reserved;
      ASSERT_EQ(ca[k], static_cast<char>('a' + k % 26)) << "reservation " << reserved;
    }
    for (int k = 1002; k <= 100001; ++k) {
      ASSERT_EQ(ia[k], 0) << "reservation " << reserved << " entry " << k;
      ASSERT_EQ(ra[k], 0.0) << "reservation " << reserved << " entry " << k;
      ASSERT_EQ(ca[k], '\0') << "reservation " << reserved << " entry " << k;
    }
    ra[100001] = 1.0;  // the last entry is writable
    ca[100001] = 'z';
  }
  db_reservation_bytes = reservation;
  db_reset();
}
