// The container of the result database: the 20-byte header of the main
// file, the framing of blocks (a 32-bit length prefix, then the body), the
// optional LZMA compression of a block's body after its first 12 bytes, and
// the names of the per-state files.
//
// Block on disk, plain: prefix (body length + 4), body.
// Block on disk, compressed (flag bit 0 set and body longer than 12 bytes):
// prefix (16 + 13 + stream length), the first 12 body bytes, the 13-byte
// compressed-part header (the 64-bit length n of the rest of the body, the
// LZMA properties byte, the 32-bit dictionary size), the raw LZMA stream of
// the rest of the body without end marker. In benchmark mode every prefix
// is 1. All words are little-endian.
//
// Sizes are 64-bit inside; a block whose on-disk length does not fit the
// signed 32-bit prefix is refused with an error before anything of it is
// written. Every open, write and close is checked: the first failure is
// reported in the error file and ends the run, so results are never lost
// silently.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A block body as its writer builds it in memory.
using byte_vector = std::vector<uint8_t>;

// Appends count bytes at data to the body; a count of 0 or less does nothing.
void append_bytes(const void* data, int64_t count, byte_vector& body);

inline constexpr int32_t result_format_version = 4;
inline constexpr int32_t result_header_length = 20;
// Bytes of a body kept in front of the compressed part.
inline constexpr uint64_t result_plain_head = 12;
// The compressed-part header: 64-bit n, properties byte, dictionary size.
inline constexpr uint64_t compressed_part_header = 13;

// Encoder settings of the compressed parts. lzma_dictionary_size is the
// dictionary the compressed-part header records; the encoder of a part
// takes the smaller encoder_dictionary_size, which holds the whole part.
inline constexpr uint32_t lzma_preset_level = 5;
inline constexpr uint32_t lzma_dictionary_size = uint32_t{1} << 24;
inline constexpr uint32_t lzma_literal_context_bits = 3;
inline constexpr uint32_t lzma_literal_position_bits = 0;
inline constexpr uint32_t lzma_position_bits = 2;
inline constexpr uint32_t lzma_fast_bytes = 32;

// Header flag bits.
inline constexpr int32_t result_flag_compressed = 1;
inline constexpr int32_t result_flag_reduced_points = 2;

// Flags of the header: bit 0 when result_compress equals 1 exactly, bit 1
// when the output command's integration-point field is 0.
int32_t result_header_flags(int32_t result_compress, int32_t result_point_setting);

// Room reserved for the compressed stream of n bytes: 2n + 13 below 1024
// bytes, else 13 + n * 1.1 truncated.
uint64_t compression_capacity(uint64_t n);

// Dictionary size as the compressed-part header stores it: rounded up to the
// next value 2 * 2^i or 3 * 2^i (i from 11 to 30).
uint32_t stored_dictionary_size(uint32_t dictionary_size);

// The encoder's dictionary for a part of n bytes: n (at least the 4 KiB the
// encoder needs), at most lzma_dictionary_size. A dictionary that holds the
// whole part finds every match the 16 MiB one would; it only spares the
// encoder setting up (and clearing) tables for 16 MiB on every block. Any
// decoder given the recorded 16 MiB reads the stream.
uint32_t encoder_dictionary_size(uint64_t n);

// Compresses the n bytes at source into buffer: bytes 0 to 12 receive the
// compressed-part header, the stream follows. On entry length is the room
// for the stream; on success it becomes 13 + the stream length and true is
// returned. On failure the three lines "Error in compressing output file!",
// "compressed size: ..." and "uncompressed size: ..." go to standard output
// and false is returned.
bool compress_lzma_block(const uint8_t* source, uint64_t n, uint8_t* buffer, uint64_t& length);

// True when a block of total_length bytes on disk (prefix included) can
// carry its length in the signed 32-bit prefix.
bool block_length_fits(uint64_t total_length);

// The path of state file state_index: "_" and the index in at least four
// digits inserted before the last "." of the main path.
std::string make_state_file_name(const std::string& main_path, int32_t state_index);

// The file stream of one database writer: the main file or a state file,
// opened per section or state and closed after it.
//
// Compressed blocks are encoded side by side, on up to as many threads as
// OpenMP is given (OMP_NUM_THREADS), while the writer builds the next
// blocks; each block is written as soon as it and every block before it
// are done, so the file holds the blocks in the order they were handed over
// and the same bytes whatever the thread count.
class ResultStream {
 public:
  ResultStream(int32_t version, int32_t flags, int32_t benchmark);
  ~ResultStream();
  ResultStream(const ResultStream&) = delete;
  ResultStream& operator=(const ResultStream&) = delete;

  // Opens path for binary output, truncating it (append false) or appending
  // to it (append true; created when missing). A file that cannot be opened
  // is reported and ends the run.
  bool open(const std::string& path, bool append);
  // The five header words: magic ("KEDB", "KEBM" in benchmark mode), version,
  // 20, flags, low 32 bits of the current time.
  void write_header();
  // Writes one block in the form the flags and the body length choose (a
  // compressed block once its encoding is done). Must not be called while
  // the caller holds block_mutex().
  void write_block(byte_vector body);
  // A block handed over in pieces, so that a large one is never whole in
  // memory: begin_block with the length of the whole body, then its bytes
  // in order in pieces of any size, then end_block. The file receives the
  // bytes write_block would write for the whole body. A plain block goes
  // to the file piece by piece; a compressed one is gathered and handed to
  // write_block at its end (its encoder reads the whole body). Pieces that
  // do not add up to the announced length stop the run with a report.
  void begin_block(uint64_t body_length);
  void write_block_piece(const uint8_t* data, uint64_t count);
  // write_block_piece for a thread of a team while the others form the
  // next piece: a failure (the file unwritable, more bytes than announced)
  // ends nothing here, where the run would end under the team's feet; the
  // rest of the block is dropped and end_block reports the failure.
  void write_block_piece_on_team(const uint8_t* data, uint64_t count);
  void end_block();
  // Writes every block handed over, then closes the file; a failed close
  // (data not written) is reported and ends the run.
  void close();

  // Room for the caller to form the pieces of a block in: two buffers of at
  // least `bytes` each, kept from block to block of one file (a fresh
  // buffer of a few MiB costs its page faults and its clearing on every
  // block) and given back when the file is closed. Their contents are not
  // defined on return.
  uint8_t* piece_room(int32_t which, uint64_t bytes);

  // Held while one block is written; the state block writers also take it
  // while they add range records.
  std::mutex& block_mutex() { return block_mutex_; }
  int32_t flags() const { return flags_; }
  int32_t benchmark() const { return benchmark_; }

 private:
  // A block handed over and not yet written: its body and, for the
  // compressed form, the encoding under way.
  struct PendingBlock {
    byte_vector body;
    bool compressed = false;
    std::future<byte_vector> encoded;  // compressed part; empty when encoding failed
  };

  void write_bytes(const void* data, uint64_t count);
  // Writes the bytes; why they could not be, or empty when they were.
  std::string bytes_not_written(const void* data, uint64_t count);
  void write_word(uint32_t value);
  void check_block_length(uint64_t total);
  // Writes the oldest pending block (waiting for its encoding).
  void write_oldest();
  // Writes pending blocks: all of them, or those done in order and as many
  // more as keep the blocks under way within the thread and memory limits.
  void write_pending(bool all);
  [[noreturn]] void fail(const std::string& what);

  // The block being handed over in pieces: its announced body length, the
  // bytes received so far and, for a compressed one, the body gathered.
  struct PieceBlock {
    bool open = false;
    bool gathered = false;
    uint64_t length = 0;
    uint64_t received = 0;
    byte_vector body;
    // Why a piece written on a team failed; empty while none did.
    std::string failure;
  };

  std::FILE* file_ = nullptr;
  PieceBlock piece_block_;
  // The rooms of piece_room, uninitialised bytes.
  std::unique_ptr<uint8_t[]> piece_rooms_[2];
  uint64_t piece_room_bytes_[2] = {};
  std::deque<PendingBlock> pending_;
  uint64_t pending_bytes_ = 0;
  std::string path_;
  std::mutex block_mutex_;
  int32_t version_;
  int32_t flags_;
  int32_t benchmark_;
};
