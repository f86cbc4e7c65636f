// The result database container: header words, block framing with and
// without compression, the compressed-part header, benchmark framing, state
// file names, and the stop on a file that cannot be written.
#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "input/temp_folder.h"
#include "output/result_container.h"
#include "output/result_database_reader.h"

namespace {

// Builds a body from two 4-byte integers, 4 filler bytes that complete the 12-byte head, and
// rest_length further bytes. With rest_length 0 only the head remains, which is the case that
// stays plain under compression.
byte_vector make_body(int32_t kind, int32_t state, uint64_t rest_length) {
  byte_vector body;
  append_bytes(&kind, 4, body);
  append_bytes(&state, 4, body);
  for (uint64_t i = 0; i < rest_length + 4; ++i) {
    // Repetitive with some variation, like the tables of a real block.
    body.push_back(static_cast<uint8_t>((i * 7 + i / 13) % 251));
  }
  return body;  // 12 + rest_length bytes
}

class ResultContainerTest : public TempFolderTest {
 protected:
  // The error file of a run that a result file stopped: one record, naming
  // the file.
  static void expect_one_report_naming(const std::string& path, const std::string& why) {
    const std::string errors = read_file("kestova.err");
    EXPECT_NE(errors.find("#E#"), std::string::npos) << why;
    EXPECT_NE(errors.find(path), std::string::npos) << why << ": " << errors;
    // The first and the last match coincide only when the marker occurs exactly once.
    EXPECT_EQ(errors.find("#E#"), errors.rfind("#E#")) << "reported once: " << errors;
  }
};

}  // namespace

TEST(ResultContainer, HeaderFlagsFromCompressionAndPointSetting) {
  struct Case {
    int32_t compress, point_setting, flags;
    const char* why;
  };
  // The two settings act on separate bits: compress equal to 1 gives 1, and a point setting of 0
  // gives 2. The first case has both and so yields 3.
  const Case cases[] = {
      {1, 0, 3, "compression on, integration-point field 0"},
      {1, 5, 1, "compression on, field nonzero"},
      {0, 5, 0, "neither"},
      {0, 0, 2, "reduced points only"},
      {2, 1, 0, "only the value 1 selects compression"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(result_header_flags(c.compress, c.point_setting), c.flags) << c.why;
  }
}

TEST(ResultContainer, CompressionCapacityEstimate) {
  struct Case {
    uint64_t n, capacity;
  };
  // The expected values fit 2n + 13 below 1024 and 1.1n + 13, rounded down, from 1024 on. The
  // estimate therefore drops from 2059 to 1139 at the boundary, and a case on each side pins the
  // switch.
  const Case cases[] = {{1, 15}, {1023, 2059}, {1024, 1139}, {100000, 110013}};
  for (const Case& c : cases) EXPECT_EQ(compression_capacity(c.n), c.capacity) << "n " << c.n;
}

// A value already of the form 2^k or 3 * 2^k is kept, and others go up to the next one: 5000 lies
// between 4096 and 6144 and becomes 6144. The request for 100 shows the floor of 4096.
TEST(ResultContainer, StoredDictionarySizeRoundsUpToTwoOrThreeTimesAPowerOfTwo) {
  EXPECT_EQ(stored_dictionary_size(uint32_t{1} << 24), uint32_t{1} << 24);
  EXPECT_EQ(stored_dictionary_size((uint32_t{1} << 24) + 1), uint32_t{3} << 23);
  EXPECT_EQ(stored_dictionary_size(5000), uint32_t{3} << 11);
  EXPECT_EQ(stored_dictionary_size(100), uint32_t{2} << 11);
}

TEST(ResultContainer, StateFileNames) {
  struct Case {
    const char* main;
    int32_t index;
    const char* state;
  };
  // The index is padded to four digits but not cut to four, so 10000 and above lengthen the name.
  // The last case has a dot in the folder name, which must not be taken for the start of the
  // extension.
  const Case cases[] = {
      {"kestova.kes", 0, "kestova_0000.kes"},
      {"kestova.kes", 12, "kestova_0012.kes"},
      {"kestova.kes", 10000, "kestova_10000.kes"},
      {"kestova.kes", 12345, "kestova_12345.kes"},
      {"kestova.bm", 12, "kestova_0012.bm"},
      {"run.1/kestova.kes", 3, "run.1/kestova_0003.kes"},
  };
  for (const Case& c : cases) EXPECT_EQ(make_state_file_name(c.main, c.index), c.state);
}

TEST(ResultContainer, BlockLengthMustFitTheSigned32BitPrefix) {
  EXPECT_TRUE(block_length_fits(16));
  EXPECT_TRUE(block_length_fits(uint64_t{2147483647}));
  EXPECT_FALSE(block_length_fits(uint64_t{2147483648})) << "2 GiB overflows the prefix";
  // The low 32 bits of this length are all zero, so a check made after narrowing to 32 bits would
  // miss the overflow.
  EXPECT_FALSE(block_length_fits(uint64_t{5} << 32)) << "would wrap to a small length";
}

TEST_F(ResultContainerTest, HeaderWords) {
  for (int32_t benchmark : {0, 1}) {
    // The creation time is not known in advance, so it is bracketed by clock readings taken before
    // the stream is built and after it is closed.
    const std::time_t before = std::time(nullptr);
    ResultStream stream(result_format_version, 3, benchmark);
    stream.open("kestova.kes", false);
    stream.write_header();
    stream.close();
    const std::time_t after = std::time(nullptr);
    const StoredResultFile file = read_result_file("kestova.kes", true);
    EXPECT_EQ(file.header.magic, benchmark != 0 ? "KEBM" : "KEDB");
    EXPECT_EQ(file.header.version, 4);
    EXPECT_EQ(file.header.header_length, 20);
    EXPECT_EQ(file.header.flags, 3);
    EXPECT_GE(file.header.created, static_cast<uint32_t>(before));
    EXPECT_LE(file.header.created, static_cast<uint32_t>(after));
    EXPECT_TRUE(file.blocks.empty());
  }
}

// The body is exactly the 12-byte head, which leaves nothing to compress. The prefix counts its
// own 4 bytes as well, hence 4 + 12 = 16.
TEST_F(ResultContainerTest, IndexBlockStaysPlainWithPrefix16UnderCompression) {
  ResultStream stream(result_format_version, result_flag_compressed, 0);
  stream.open("kestova_0001.kes", false);
  byte_vector body;
  const int32_t kind = 1000, state = 1;
  const float time = 0.5f;
  append_bytes(&kind, 4, body);
  append_bytes(&state, 4, body);
  append_bytes(&time, 4, body);
  stream.write_block(body);
  stream.close();
  const std::string bytes = read_file("kestova_0001.kes");
  ASSERT_EQ(bytes.size(), 16u);
  // No header was written, so the reader cannot learn the compression flag from the file and is
  // given it as the last argument.
  const StoredResultFile file = read_result_file("kestova_0001.kes", false, 1);
  ASSERT_EQ(file.blocks.size(), 1u);
  EXPECT_EQ(file.blocks[0].prefix, 16);
  EXPECT_FALSE(file.blocks[0].compressed);
  EXPECT_EQ(file.blocks[0].body, body);
}

TEST_F(ResultContainerTest, ThirteenByteBodyCompressesItsLastByte) {
  ResultStream stream(result_format_version, result_flag_compressed, 0);
  stream.open("kestova_0000.kes", false);
  // One byte beyond the 12-byte head is the smallest body that has a compressed part.
  byte_vector body = make_body(1001, 0, 1);
  ASSERT_EQ(body.size(), 13u);
  stream.write_block(body);
  stream.close();
  const StoredResultFile file = read_result_file("kestova_0000.kes", false, 1);
  ASSERT_EQ(file.blocks.size(), 1u);
  const StoredBlock& block = file.blocks[0];
  EXPECT_TRUE(block.compressed);
  EXPECT_EQ(block.stored_n, 1u) << "the compressed-part header records n = 1";
  EXPECT_EQ(block.properties, 93) << "(pb 2 * 5 + lp 0) * 9 + lc 3";
  EXPECT_EQ(block.dictionary, uint32_t{1} << 24);
  // The 16 covers the prefix and the plain head, and the 13 covers the size, properties and
  // dictionary fields in front of the LZMA stream.
  EXPECT_EQ(static_cast<uint64_t>(block.prefix), 16 + 13 + block.stream_length);
  EXPECT_LE(block.stream_length, compression_capacity(1)) << "fits E = 15";
  EXPECT_EQ(block.body, body);
}

// Several blocks of both forms in one file, read back in sequence: every
// body equals what was written, every compressed part decodes with the raw
// LZMA1EXT decoder from its stored size and properties.
TEST_F(ResultContainerTest, BlocksRoundTripWithAndWithoutCompression) {
  // The sizes past the head are chosen at the edges: 0 stays plain, 1 is the smallest compressed
  // part, and 1023 and 1024 sit on both sides of the change in the capacity estimate. The last one
  // is a large block.
  const std::vector<byte_vector> bodies = {make_body(1022, 0, 0), make_body(1004, 0, 1),
                                           make_body(1005, 0, 1023), make_body(1006, 0, 1024),
                                           make_body(1009, 0, 300000)};
  // Flags 3 adds the reduced-points bit, which must leave the block framing as it is with flags 1.
  for (int32_t flags : {0, 1, 3}) {
    ResultStream stream(result_format_version, flags, 0);
    stream.open("kestova.kes", false);
    stream.write_header();
    for (const byte_vector& body : bodies) stream.write_block(body);
    stream.close();
    const StoredResultFile file = read_result_file("kestova.kes", true);
    ASSERT_EQ(file.blocks.size(), bodies.size()) << "flags " << flags;
    // The first block follows the 20-byte header. Since each prefix includes its own length,
    // adding the prefixes gives every later offset.
    uint64_t expected_offset = 20;
    for (size_t b = 0; b < bodies.size(); ++b) {
      const StoredBlock& block = file.blocks[b];
      EXPECT_EQ(block.offset, expected_offset);
      expected_offset += static_cast<uint32_t>(block.prefix);
      EXPECT_EQ(block.body, bodies[b]) << "block " << b << " flags " << flags;
      const bool compressed = (flags & 1) != 0 && bodies[b].size() > 12;
      EXPECT_EQ(block.compressed, compressed) << "block " << b;
      if (compressed) {
        EXPECT_EQ(block.stored_n, bodies[b].size() - 12);
      } else {
        EXPECT_EQ(static_cast<uint64_t>(block.prefix), bodies[b].size() + 4);
      }
    }
    if ((flags & 1) != 0) {
      // Index 4 is the body with 300000 bytes past the head, whose stream must stay below 75000
      // bytes.
      EXPECT_LT(file.blocks[4].stream_length, 300000u / 4) << "a repetitive block shrinks";
    }
  }
}

// Benchmark blocks carry the constant 1 instead of a length, so read_result_file cannot step
// through them and would reject the prefix. The test therefore reads the raw bytes at fixed
// offsets.
TEST_F(ResultContainerTest, BenchmarkModeWritesKebmAndPrefixOne) {
  ResultStream stream(result_format_version, result_flag_compressed, 1);
  stream.open("kestova.bm", false);
  stream.write_header();
  const byte_vector plain = make_body(1000, 2, 0);
  const byte_vector packed = make_body(1004, 2, 500);
  stream.write_block(plain);
  stream.write_block(packed);
  stream.close();
  const std::string bytes = read_file("kestova.bm");
  ASSERT_GT(bytes.size(), 20u + 16u + 4u);
  EXPECT_EQ(bytes.substr(0, 4), "KEBM");
  const byte_vector raw(bytes.begin(), bytes.end());
  // The header ends at 20, and the plain block takes 4 + 12 bytes, so the second block starts at
  // 36.
  EXPECT_EQ(body_int32(raw, 20), 1) << "plain block prefix";
  EXPECT_EQ(body_int32(raw, 24), 1000);
  EXPECT_EQ(body_int32(raw, 36), 1) << "compressed block prefix";
  EXPECT_EQ(body_int32(raw, 40), 1004);
  // The compressed part follows the first 12 bytes and still decodes.
  const uint64_t part = 36 + 16;
  // The part begins after the second block's prefix and plain head, at 36 + 4 + 12 = 52. Its size
  // field has 8 bytes, but the low 4 are enough for 500.
  const uint64_t n = static_cast<uint64_t>(body_int32(raw, part));
  EXPECT_EQ(n, 500u);
  // The stream starts 13 bytes into the part, after the size, properties and dictionary. With no
  // length in the prefix, its end is taken from the end of the file, which works because this is
  // the last block.
  const byte_vector rest = decode_lzma1_stream(raw.data() + part + 13, raw.size() - part - 13,
                                               raw[part + 8], uint32_t{1} << 24, n);
  // The decoder returns exactly n bytes or throws, so comparing over the length of rest covers the
  // whole compressed part.
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), packed.begin() + 12));
}

TEST_F(ResultContainerTest, AppendAddsBlocksAfterTheExistingOnes) {
  ResultStream stream(result_format_version, 0, 0);
  stream.open("kestova.kes", false);
  stream.write_header();
  stream.write_block(make_body(1022, 0, 8));
  stream.close();
  // The same stream object is opened again, now for appending. The header is not written a second
  // time, because the reader would take its words for a block.
  stream.open("kestova.kes", true);
  stream.write_block(make_body(1000, 1, 0));
  stream.close();
  const StoredResultFile file = read_result_file("kestova.kes", true);
  ASSERT_EQ(file.blocks.size(), 2u);
  EXPECT_EQ(body_int32(file.blocks[1].body, 0), 1000);
}

TEST(ResultContainer, CompressionThatDoesNotFitFailsWithThreeLines) {
  byte_vector source(4000);
  uint32_t state = 12345;
  for (uint8_t& byte : source) {
    // The unsigned arithmetic wraps by definition, so the sequence is the same on every run and
    // the test stays repeatable.
    state = state * 1103515245u + 12345u;  // incompressible bytes
    byte = static_cast<uint8_t>(state >> 23);
  }
  // The buffer has room for the 13-byte part header and 100 stream bytes, far too little for 4000
  // bytes that do not compress.
  byte_vector buffer(13 + 100);
  uint64_t length = 100;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(compress_lzma_block(source.data(), source.size(), buffer.data(), length));
  const std::string printed = testing::internal::GetCapturedStdout();
  // The compressed size itself is not checked; only the text around it and the known uncompressed
  // size are.
  EXPECT_NE(printed.find("Error in compressing output file!\ncompressed size: "),
            std::string::npos) << printed;
  EXPECT_NE(printed.find("\nuncompressed size: 4000\n"), std::string::npos) << printed;
}

// A result file that cannot be opened or written ends the run with exit
// code 1 and one record in the error file naming the file.
TEST_F(ResultContainerTest, UnwritableFilesStopTheRunWithAReport) {
  struct Case {
    const char* path;
    const char* why;
  };
  const Case cases[] = {
      {"missing/kestova.kes", "the folder does not exist"},
      {"/dev/full", "the device is full: the write fails when the data is flushed"},
  };
  for (const Case& c : cases) {
    // The error file of an earlier case would otherwise satisfy the check for this one.
    std::filesystem::remove("kestova.err");
    // The statement runs in a child process, so the exit inside the stream does not end the test
    // program, and the error file it leaves can be read afterwards. The closing exit with 0 turns
    // a failure that went unnoticed into a wrong exit code.
    EXPECT_EXIT(
        {
          ResultStream stream(result_format_version, 1, 0);
          stream.open(c.path, false);
          stream.write_header();
          stream.write_block(make_body(1004, 0, 5000));
          stream.close();
          std::exit(0);
        },
        testing::ExitedWithCode(1), "")
        << c.why;
    expect_one_report_naming(c.path, c.why);
  }
}

// A block handed over in pieces gives the file the bytes of the same block
// handed over whole, plain and compressed, between whole blocks and in
// pieces of any size (down to single bytes and empty pieces), whether the
// pieces come as such or from a thread of a team.
TEST_F(ResultContainerTest, ABlockInPiecesWritesTheBytesOfTheWholeBlock) {
  // The bodies have 12, 19 and 300012 bytes: one that is only head, one with a short compressed
  // part and one that needs many pieces.
  const std::vector<byte_vector> bodies = {make_body(1010, 1, 0), make_body(1008, 1, 7),
                                           make_body(1010, 1, 300000)};
  for (bool on_team : {false, true})
  for (int32_t flags : {0, 1}) {
    // Pieces of 5 bytes cut the 12-byte head into 5, 5 and 2, so the border between plain and
    // compressed bytes falls inside a piece. The last size exceeds every body and hands it over in
    // one call.
    for (uint64_t piece : {uint64_t{1}, uint64_t{5}, uint64_t{4096}, uint64_t{1} << 30}) {
      for (const char* path : {"whole.kes", "pieces.kes"}) {
        ResultStream stream(result_format_version, flags, 0);
        stream.open(path, false);
        // A whole block before and another after the pieces show that begin_block and end_block
        // leave the stream ready for ordinary writes.
        stream.write_block(make_body(1000, 1, 40));
        for (const byte_vector& body : bodies) {
          if (std::string(path) == "whole.kes") {
            stream.write_block(body);
            continue;
          }
          const auto write_piece = [&](const uint8_t* data, uint64_t count) {
            if (on_team) {
              stream.write_block_piece_on_team(data, count);
            } else {
              stream.write_block_piece(data, count);
            }
          };
          // The full length is announced first because the prefix stands in front of the body in
          // the file.
          stream.begin_block(body.size());
          write_piece(body.data(), 0);
          // The last piece is cut to what remains, so the pieces add up to the announced length.
          for (uint64_t at = 0; at < body.size(); at += piece) {
            write_piece(body.data() + at, std::min<uint64_t>(piece, body.size() - at));
          }
          stream.end_block();
        }
        stream.write_block(make_body(1000, 2, 3));
        stream.close();
      }
      const std::string whole = read_file("whole.kes");
      // Two empty or truncated files would also be equal, so a minimum size is required before the
      // comparison.
      EXPECT_GT(whole.size(), flags == 0 ? 300000u : 300u);
      EXPECT_EQ(read_file("pieces.kes"), whole)
          << "flags " << flags << ", pieces of " << piece << (on_team ? ", on a team" : "");
    }
  }
}

// Pieces that do not add up to the announced length would leave a block
// whose prefix lies about its body: the run stops with a report instead.
TEST_F(ResultContainerTest, PiecesThatDoNotAddUpStopTheRun) {
  const byte_vector body = make_body(1010, 1, 100);
  for (int32_t flags : {0, 1}) {
    // The body has 112 bytes, so the child announces 112 and delivers 111 or 113.
    for (uint64_t given : {body.size() - 1, body.size() + 1}) {
      std::filesystem::remove("kestova.err");
      // The copy made inside has one extra byte, so the case with one byte too many still reads
      // from valid memory.
      EXPECT_EXIT(
          {
            byte_vector longer = body;
            longer.push_back(0);
            ResultStream stream(result_format_version, flags, 0);
            stream.open("kestova_0001.kes", false);
            stream.begin_block(body.size());
            stream.write_block_piece(longer.data(), given);
            stream.end_block();
            stream.close();
            std::exit(0);
          },
          testing::ExitedWithCode(1), "")
          << "flags " << flags << ", given " << given;
      const std::string errors = read_file("kestova.err");
      EXPECT_NE(errors.find("#E#"), std::string::npos) << errors;
      EXPECT_NE(errors.find("kestova_0001.kes"), std::string::npos) << errors;
    }
  }
}

// A piece written from a team that cannot be written (the device is full)
// or that goes beyond the announced length ends nothing under the team's
// feet: the block's end stops the run with one report naming the file, and
// the exit code says the run failed.
TEST_F(ResultContainerTest, PiecesOnATeamThatFailStopTheRunAtTheBlockEnd) {
  // The body has 12 + 262144 bytes.
  const byte_vector body = make_body(1010, 1, 1 << 18);
  struct Case {
    const char* path;
    uint64_t given;
    const char* why;
  };
  const Case cases[] = {
      {"/dev/full", body.size(), "the device is full"},
      {"kestova_0001.kes", body.size() + 1, "more bytes than announced"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("kestova.err");
    // The child uses flags 0, so the pieces are written plain. It must end with code 1 at
    // end_block or close, not reach the exit with 0.
    EXPECT_EXIT(
        {
          byte_vector longer = body;
          longer.push_back(0);
          ResultStream stream(result_format_version, 0, 0);
          stream.open(c.path, false);
          stream.begin_block(body.size());
          stream.write_block_piece_on_team(longer.data(), c.given);
          // Nothing more of the block is taken once a piece failed.
          stream.write_block_piece_on_team(longer.data(), 0);
          stream.end_block();
          stream.close();
          std::exit(0);
        },
        testing::ExitedWithCode(1), "")
        << c.why;
    expect_one_report_naming(c.path, c.why);
  }
}
