// Clearing and moving byte ranges of the arrays: the bytes end as memset and
// memmove leave them, and pages never written are not mapped by either.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "database/array_bytes.h"

namespace {

constexpr size_t page = 4096;

// A private anonymous block of the given pages, none mapped yet.
struct Block {
  size_t bytes;
  char* data;
  explicit Block(size_t pages) : bytes(pages * page) {
    data = static_cast<char*>(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // Small pages only: the test counts them one by one.
    ::madvise(data, bytes, MADV_NOHUGEPAGE);
  }
  ~Block() { ::munmap(data, bytes); }
  std::vector<bool> mapped() const {
    std::vector<unsigned char> v(bytes / page);
    ::mincore(data, bytes, v.data());
    return std::vector<bool>(v.begin(), v.end());
  }
};

TEST(ClearToZero, WrittenBytesReadZeroAndUnwrittenPagesStayUnmapped) {
  // Pages written before the clear, and the byte range cleared: whole pages
  // of either state, partial pages at both ends, a range below the size
  // that is simply cleared.
  const struct {
    const char* what;
    std::vector<int> written;
    size_t first, count;
  } rows[] = {
      {"nothing written", {}, 0, 512 * page},
      {"everything written", {0, 100, 200, 300, 400, 511}, 0, 512 * page},
      {"alternating runs, ragged ends", {1, 2, 3, 200, 201, 510}, 100, 512 * page - 300},
      {"below a megabyte", {5}, 7, 100 * page},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Block block(512);
    std::vector<bool> written(512, false);
    for (int p : row.written) {
      std::memset(block.data + p * page, 0x5a, page);
      written[p] = true;
    }
    clear_to_zero(block.data + row.first, row.count);
    const std::vector<bool> after = block.mapped();
    for (size_t p = 0; p < 512; ++p) {
      const bool inside_whole = p * page >= row.first && (p + 1) * page <= row.first + row.count;
      if (row.count >= (size_t{1} << 20) && inside_whole && !written[p]) {
        EXPECT_FALSE(after[p]) << "page " << p << " was mapped by the clear";
      }
    }
    for (size_t b = 0; b < block.bytes; ++b) {
      const bool cleared = b >= row.first && b < row.first + row.count;
      const char expected = cleared || !written[b / page] ? 0 : 0x5a;
      if (block.data[b] != expected) {
        ADD_FAILURE() << "byte " << b << " holds " << int(block.data[b]);
        break;
      }
    }
  }
}

// Moves within one block, up and down, overlapping or not, from sources of
// written and unwritten pages: the bytes equal those of a plain memmove on a
// copy; a source and destination never written stay unmapped.
TEST(MoveBytes, MatchesMemmoveAndLeavesUnwrittenPagesUnmapped) {
  const struct {
    const char* what;
    std::vector<int> written;
    size_t from, to, count;
  } rows[] = {
      {"up, overlapping, ragged", {3, 4, 5, 90, 200}, 1000, 1000 + 3 * page + 100, 300 * page + 17},
      {"down, overlapping, ragged", {120, 121, 300, 301, 302}, 100 * page + 8, 95 * page, 350 * page - 8},
      {"up, apart", {0, 1, 50}, 0, 400 * page, 300 * page},
      {"nothing written", {}, 0, 400 * page + 40, 300 * page},
      {"below a megabyte", {2}, 0, 10 * page + 1, 100 * page},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Block block(1024);
    for (int p : row.written) std::memset(block.data + p * page, 0x30 + p % 50, page);
    std::vector<char> expected(block.bytes, 0);
    for (int p : row.written) std::memset(expected.data() + p * page, 0x30 + p % 50, page);
    std::memmove(expected.data() + row.to, expected.data() + row.from, row.count);
    move_bytes(block.data + row.to, block.data + row.from, row.count);
    if (row.written.empty()) {
      const std::vector<bool> after = block.mapped();
      size_t mapped = 0;
      for (bool m : after) mapped += m ? 1 : 0;
      EXPECT_LE(mapped, 2u) << "at most the two partial end pages";
    }
    EXPECT_EQ(std::memcmp(block.data, expected.data(), block.bytes), 0);
  }
}

}  // namespace

// Ranges asked of one page snapshot: a range wholly in pages never written
// reads as zero; one touching a written page, or reaching outside the range
// the snapshot was taken of, does not.
TEST(UnwrittenPages, RangesInNeverWrittenPagesOnly) {
  Block block(16);
  std::memset(block.data + 5 * page, 1, 1);  // page 5 written
  const UnwrittenPages pages(block.data + 2 * page, 10 * page);  // pages 2..11
  const struct {
    const char* what;
    size_t from, count;
    bool zero;
  } rows[] = {
      {"one unwritten page", 2 * page, page, true},
      {"ragged range over unwritten pages", 2 * page + 17, 2 * page, true},
      {"last byte before the written page", 5 * page - 8, 8, true},
      {"first byte of the written page", 5 * page, 1, false},
      {"across the written page", 4 * page, 3 * page, false},
      {"after the written page", 6 * page, 6 * page, true},
      {"below the snapshot", page, 2 * page, false},
      {"past the snapshot", 11 * page, 2 * page, false},
      {"empty range", 5 * page, 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(pages.reads_as_zero(block.data + row.from, row.count), row.zero);
  }
  // Asking maps nothing.
  const std::vector<bool> mapped = block.mapped();
  for (size_t p = 0; p < 16; ++p) EXPECT_EQ(mapped[p], p == 5) << "page " << p;
}

// The zero check reads the values of written pages only: a range that
// straddles a written page and unwritten ones maps none of the unwritten.
TEST(UnwrittenPages, ZeroBitsReadOnlyWrittenPages) {
  Block block(8);
  double* values = reinterpret_cast<double*>(block.data);
  constexpr size_t per_page = page / sizeof(double);
  values[3 * per_page + 5] = 0.0;  // page 3 written, all zero
  const UnwrittenPages pages(block.data, 8 * page);
  const size_t across = 2 * per_page + 7;  // from page 2 to page 5
  EXPECT_TRUE(pages.holds_zero_bits(values + across, 3 * per_page));
  EXPECT_TRUE(pages.holds_zero_bits(values, 0));
  const std::vector<bool> mapped = block.mapped();
  for (size_t p = 0; p < 8; ++p) EXPECT_EQ(mapped[p], p == 3) << "page " << p;

  // Values in written pages are read, -0.0 included; a range outside the
  // snapshot is read whole.
  const struct {
    const char* what;
    size_t at;  // value written, index from the block's start
    double value;
  } rows[] = {
      {"non-zero in the written page", 3 * per_page + 100, 2.5},
      {"negative zero in the written page", 3 * per_page + 1, -0.0},
      {"first value of the range", across, 1e-300},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Block fresh(8);
    double* v = reinterpret_cast<double*>(fresh.data);
    v[3 * per_page] = 0.0;
    v[row.at] = row.value;
    const UnwrittenPages snapshot(fresh.data, 8 * page);
    EXPECT_FALSE(snapshot.holds_zero_bits(v + across, 3 * per_page));
  }
  const UnwrittenPages inner(block.data + 4 * page, 2 * page);
  values[per_page] = 1.0;
  EXPECT_FALSE(inner.holds_zero_bits(values + per_page, 4 * per_page));
}
