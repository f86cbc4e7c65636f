// Byte layout of unformatted record files: framing, subrecord chains, short
// reads, over-long reads and truncation by a write in the middle.
#include "restart/record_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "../input/temp_folder.h"

namespace {

class RecordFileTest : public TempFolderTest {
 protected:
  static int32_t int_at(const std::string& bytes, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
  }
  // Writes one record per value; true when every write was taken.
  static bool write_each(RecordFile& f, std::initializer_list<int32_t> values) {
    bool taken = true;
    for (const int32_t v : values) {
      const RecordItem item = record_item(v);
      taken = f.write({&item, 1}) && taken;
    }
    return taken;
  }
};

TEST_F(RecordFileTest, TextOfTwentyFiveCharactersTakesThirtyThreeBytes) {
  const std::string text = "version 4.0.2614         ";
  ASSERT_EQ(text.size(), 25u);
  {
    RecordFile f;
    ASSERT_TRUE(f.open_write("text.bin   ", 11));  // trailing blanks of the name ignored
    const RecordItem item{text.data(), text.size()};
    ASSERT_TRUE(f.write({&item, 1}));
  }
  const std::string bytes = read_file("text.bin");
  ASSERT_EQ(bytes.size(), 33u);
  EXPECT_EQ(int_at(bytes, 0), 25);
  EXPECT_EQ(bytes.substr(4, 25), text);
  EXPECT_EQ(int_at(bytes, 29), 25);
}

TEST_F(RecordFileTest, EmptyRecordIsTwoZeroLengthsAndReadsBack) {
  {
    RecordFile f;
    ASSERT_TRUE(f.open_write("empty.bin", 11));
    ASSERT_TRUE(f.write({}));
    const int32_t after = 7;
    const RecordItem item = record_item(after);
    ASSERT_TRUE(f.write({&item, 1}));
  }
  const std::string bytes = read_file("empty.bin");
  ASSERT_EQ(bytes.size(), 8u + 12u);
  EXPECT_EQ(int_at(bytes, 0), 0);
  EXPECT_EQ(int_at(bytes, 4), 0);

  RecordFile f;
  ASSERT_TRUE(f.open_read("empty.bin", 11));
  EXPECT_EQ(f.read({}), record_ok);
  int32_t value = 0;
  const RecordTarget target = record_target(value);
  EXPECT_EQ(f.read({&target, 1}), record_ok);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(f.read({&target, 1}), record_end_of_file);
}

// The chaining rule at a lowered limit of 4 data bytes per subrecord: the
// signs of every length field, and the data read back whole.
TEST_F(RecordFileTest, SubrecordChainSigns) {
  struct Case {
    int bytes;
    std::vector<int32_t> fields;  // lead, trail of each subrecord
  };
  const Case cases[] = {
      {4, {4, 4}},
      {5, {-4, 4, 1, -1}},
      {10, {-4, 4, -4, -4, 2, -2}},
      {8, {-4, 4, 4, -4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::vector<char> data(static_cast<size_t>(c.bytes));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i);
    {
      RecordFile f;
      f.subrecord_limit = 4;
      ASSERT_TRUE(f.open_write("chain.bin", 11));
      const RecordItem item{data.data(), data.size()};
      ASSERT_TRUE(f.write({&item, 1}));
      const int32_t marker = 99;
      const RecordItem tail = record_item(marker);
      ASSERT_TRUE(f.write({&tail, 1}));
    }
    const std::string bytes = read_file("chain.bin");
    size_t pos = 0;
    std::string payload;
    for (size_t k = 0; k < c.fields.size(); k += 2) {
      EXPECT_EQ(int_at(bytes, pos), c.fields[k]);
      const size_t length = static_cast<size_t>(std::abs(c.fields[k]));
      payload += bytes.substr(pos + 4, length);
      EXPECT_EQ(int_at(bytes, pos + 4 + length), c.fields[k + 1]);
      pos += length + 8;
    }
    EXPECT_EQ(payload, std::string(data.begin(), data.end()));

    RecordFile f;
    ASSERT_TRUE(f.open_read("chain.bin", 11));
    int64_t length = 0;
    EXPECT_EQ(f.peek_length(length), record_ok);
    EXPECT_EQ(length, c.bytes);
    std::vector<char> back(data.size());
    const RecordTarget target{back.data(), back.size()};
    ASSERT_EQ(f.read({&target, 1}), record_ok);
    EXPECT_EQ(back, data);
    int32_t marker = 0;
    const RecordTarget next = record_target(marker);
    ASSERT_EQ(f.read({&next, 1}), record_ok);
    EXPECT_EQ(marker, 99);
  }
}

TEST_F(RecordFileTest, ShortReadSkipsTheRestAndOverLongReadFails) {
  {
    RecordFile f;
    ASSERT_TRUE(f.open_write("reads.bin", 11));
    const std::array<int32_t, 5> five{1, 2, 3, 4, 5};
    const RecordItem a = record_items(std::span<const int32_t>(five));
    ASSERT_TRUE(f.write({&a, 1}));
    const std::array<int32_t, 3> twelve{6, 7, 8};
    const RecordItem b = record_items(std::span<const int32_t>(twelve));
    ASSERT_TRUE(f.write({&b, 1}));
    const int32_t last = 9;
    const RecordItem c = record_item(last);
    ASSERT_TRUE(f.write({&c, 1}));
  }
  RecordFile f;
  ASSERT_TRUE(f.open_read("reads.bin", 11));
  int32_t first = 0;
  const RecordTarget one = record_target(first);
  ASSERT_EQ(f.read({&one, 1}), record_ok);
  EXPECT_EQ(first, 1);
  // Two 64-bit values from a record of 12 bytes: an error status.
  int64_t two[2] = {};
  const RecordTarget both{two, sizeof two};
  EXPECT_GT(f.read({&both, 1}), 0);
  // The failed read consumed its record: the next one reads on.
  int32_t last = 0;
  const RecordTarget third = record_target(last);
  ASSERT_EQ(f.read({&third, 1}), record_ok);
  EXPECT_EQ(last, 9);
}

TEST_F(RecordFileTest, WriteInTheMiddleCutsTheFileAfterIt) {
  {
    RecordFile f;
    ASSERT_TRUE(f.open_write("cut.bin", 11));
    ASSERT_TRUE(write_each(f, {1, 2, 3}));
  }
  ASSERT_EQ(read_file("cut.bin").size(), 36u);
  {
    RecordFile f;  // reopening keeps the file until the first write
    ASSERT_TRUE(f.open_write("cut.bin", 11));
    const double v = 2.5;
    const RecordItem item = record_item(v);
    ASSERT_TRUE(f.write({&item, 1}));
  }
  const std::string bytes = read_file("cut.bin");
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(int_at(bytes, 0), 8);
  EXPECT_EQ(int_at(bytes, 12), 8);
}

// Records are buffered: a file rewound after its writes (as the dump writer
// does) still ends after its last record, and a disk that refuses the
// bytes makes the close fail, however small the records were.
TEST_F(RecordFileTest, BufferedWritesEndAtTheLastRecordAndAFailedDiskShowsAtTheClose) {
  {
    RecordFile f;
    ASSERT_TRUE(f.open_write("rewound.bin", 11));
    ASSERT_TRUE(write_each(f, {1, 2, 3}));
    f.rewind();
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(read_file("rewound.bin").size(), 36u);

  RecordFile full;
  ASSERT_TRUE(full.open_write("/dev/full", 11));
  const bool every_write_taken = write_each(full, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_FALSE(every_write_taken && full.close()) << "the lost records are reported";
}

TEST_F(RecordFileTest, DamagedFramingIsReportedNotReadPast) {
  {
    RecordFile f;
    ASSERT_TRUE(f.open_write("bad.bin", 11));
    const std::array<int32_t, 4> four{1, 2, 3, 4};
    const RecordItem item = record_items(std::span<const int32_t>(four));
    ASSERT_TRUE(f.write({&item, 1}));
  }
  std::string bytes = read_file("bad.bin");
  struct Case {
    const char* what;
    std::string file;
  };
  std::string longer = bytes;
  const int32_t huge = 1000;
  std::memcpy(longer.data(), &huge, 4);
  std::string trail = bytes;
  const int32_t wrong = 12;
  std::memcpy(trail.data() + 20, &wrong, 4);
  const Case cases[] = {{"cut in the data", bytes.substr(0, 10)},
                        {"cut in the trailing length", bytes.substr(0, 22)},
                        {"leading length beyond the file", longer},
                        {"trailing length differs", trail}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::FILE* out = std::fopen("bad.bin", "wb");
      std::fwrite(c.file.data(), 1, c.file.size(), out);
      std::fclose(out);
    }
    RecordFile f;
    ASSERT_TRUE(f.open_read("bad.bin", 11));
    int64_t length = 0;
    EXPECT_GT(f.peek_length(length), 0);
    std::array<int32_t, 4> back{};
    for (const bool exact : {true, false}) {
      f.rewind();
      EXPECT_GT(f.read_sized(back.data(), sizeof back, exact), 0);
    }
    f.rewind();
    const RecordTarget target{back.data(), sizeof back};
    EXPECT_GT(f.read({&target, 1}), 0);
  }
}

// A sized read takes a record of the length asked (or longer, when not
// exact), plain or chained; a record of another length is left where it
// is, so that the next read takes it.
TEST_F(RecordFileTest, SizedReadTakesOnlyARecordOfTheLengthAsked) {
  struct Case {
    int32_t values;   // int32 values in the record
    int64_t limit;    // subrecord limit of the writer
    size_t asked;     // bytes asked for
    bool exact;
    int status;
  };
  const Case cases[] = {
      {3, record_subrecord_limit, 12, true, record_ok},
      {3, record_subrecord_limit, 8, false, record_ok},
      {3, record_subrecord_limit, 8, true, record_short},
      {3, record_subrecord_limit, 16, false, record_short},
      {3, 4, 12, true, record_ok},  // a chain of three subrecords
      {3, 4, 4, false, record_ok},
      {3, 4, 8, true, record_short},
      {0, record_subrecord_limit, 0, true, record_ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.values << " values, limit " << c.limit << ", " << c.asked
                                      << " bytes asked, exact " << c.exact);
    const std::vector<int32_t> values = {11, 12, 13};
    {
      RecordFile f;
      f.subrecord_limit = c.limit;
      ASSERT_TRUE(f.open_write("sized.bin", 11));
      const RecordItem item{values.data(), static_cast<size_t>(c.values) * 4};
      ASSERT_TRUE(f.write({&item, 1}));
      f.subrecord_limit = record_subrecord_limit;
      ASSERT_TRUE(write_each(f, {99}));
    }
    RecordFile f;
    ASSERT_TRUE(f.open_read("sized.bin", 11));
    std::array<int32_t, 4> back{};
    ASSERT_EQ(f.read_sized(back.data(), c.asked, c.exact), c.status);
    if (c.status == record_ok) {
      EXPECT_TRUE(std::equal(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(c.asked / 4), back.begin()));
    } else {
      // Left unread: the record is still the next one.
      int64_t length = 0;
      ASSERT_EQ(f.peek_length(length), record_ok);
      EXPECT_EQ(length, c.values * 4);
      ASSERT_EQ(f.read({}), record_ok);
    }
    int32_t marker = 0;
    ASSERT_EQ(f.read_sized(&marker, 4, true), record_ok);
    EXPECT_EQ(marker, 99);
    EXPECT_EQ(f.read_sized(&marker, 4, true), record_end_of_file);
  }
}

}  // namespace
