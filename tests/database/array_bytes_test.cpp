// Clearing byte ranges of the arrays: every byte reads zero afterwards, and
// pages that were not mapped before stay unmapped.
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

}  // namespace
