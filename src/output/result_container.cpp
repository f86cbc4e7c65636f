/*
 * Writes result files as a header followed by length-prefixed blocks, compressing bodies on
 * background threads when the flags ask for it. Whole bodies enter a queue through write_block and
 * leave it strictly from the front, so the file keeps the order of the calls however the encodings
 * finish. Bodies given in pieces need begin_block, pieces adding up to the announced length, then
 * end_block; they go straight to the file, or are gathered and queued if they are to be
 * compressed. Opening, writing a header and closing first drain the queue.
 */
#include "output/result_container.h"

#include <lzma.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <ctime>
#include <iostream>

#include "report/input_errors.h"

// A count of zero or less adds nothing, so data is not read then.
void append_bytes(const void* data, int64_t count, byte_vector& body) {
  if (count <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  body.insert(body.end(), bytes, bytes + count);
}

int32_t result_header_flags(int32_t result_compress, int32_t result_point_setting) {
  int32_t flags = 0;
  if (result_compress == 1) flags |= result_flag_compressed;
  if (result_point_setting == 0) flags |= result_flag_reduced_points;
  return flags;
}

// Output room offered to the encoder for n input bytes, with slack for data that does not shrink:
// 100 bytes get 213, 10000 get about 11013.
uint64_t compression_capacity(uint64_t n) {
  if (n < 1024) return 2 * n + 13;
  return 13 + static_cast<uint64_t>(static_cast<double>(n) * 1.1);
}

// Rounds up to the next size of the form 2^k or 3 * 2^k, starting at 4096: 5000 gives 6144 and
// 7000 gives 8192. Sizes above 3 * 2^30 are returned unchanged.
uint32_t stored_dictionary_size(uint32_t dictionary_size) {
  for (int i = 11; i <= 30; ++i) {
    if (dictionary_size <= (uint32_t{2} << i)) return uint32_t{2} << i;
    if (dictionary_size <= (uint32_t{3} << i)) return uint32_t{3} << i;
  }
  return dictionary_size;
}

// A dictionary larger than the input gains nothing, so small blocks use less memory; 4096 bytes is
// the lower bound.
uint32_t encoder_dictionary_size(uint64_t n) {
  constexpr uint64_t smallest = uint64_t{1} << 12;
  return static_cast<uint32_t>(std::min<uint64_t>(std::max(n, smallest), lzma_dictionary_size));
}

namespace {

// Blocks encoded side by side: at most one per thread, and at most this
// many bytes of bodies under way (one block may always be).
constexpr uint64_t pending_byte_budget = uint64_t{512} << 20;

// Shifting out the bytes gives the same file on any host byte order.
void put_little_endian(uint64_t value, int bytes, uint8_t* out) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void report_compression_failure(uint64_t length, uint64_t n) {
  std::cout << "Error in compressing output file!" << std::endl;
  std::cout << "compressed size: " << length << std::endl;
  std::cout << "uncompressed size: " << n << std::endl;
}

// Runs the encoder to the end of the input; false when the stream does not
// fit the output room or the encoder reports an error.
bool encode_all(lzma_stream& stream) {
  // All input is present from the start, so the encoder is told to finish at the first call.
  for (;;) {
    const lzma_ret status = lzma_code(&stream, LZMA_FINISH);
    if (status == LZMA_STREAM_END) return true;
    if (status != LZMA_OK) return false;
    if (stream.avail_out == 0) {
      // The room is used up: the stream fits only when nothing is left.
      return lzma_code(&stream, LZMA_FINISH) == LZMA_STREAM_END;
    }
  }
}

}  // namespace

// On entry length is the room for the encoded stream alone, so buffer must hold
// compressed_part_header bytes more. On success length becomes header plus stream; on failure it
// keeps its value. The header has the uncompressed size in bytes 0 to 7, the coding properties in
// byte 8 and the dictionary size in bytes 9 to 12.
bool compress_lzma_block(const uint8_t* source, uint64_t n, uint8_t* buffer, uint64_t& length) {
  if (buffer == nullptr) return false;
  put_little_endian(n, 8, buffer);

  lzma_options_lzma options;
  // This call returns true when the preset is not supported.
  if (lzma_lzma_preset(&options, lzma_preset_level)) {
    report_compression_failure(length, n);
    return false;
  }
  options.dict_size = encoder_dictionary_size(n);
  options.lc = lzma_literal_context_bits;
  options.lp = lzma_literal_position_bits;
  options.pb = lzma_position_bits;
  options.nice_len = lzma_fast_bytes;
  // The extended LZMA1 filter writes no end marker unless asked to: the
  // reader knows the size from the compressed-part header.
  options.ext_flags = 0;
  options.ext_size_low = 0;
  options.ext_size_high = 0;
  // The entry with LZMA_VLI_UNKNOWN ends the filter list.
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options},
                                 {LZMA_VLI_UNKNOWN, nullptr}};

  // Packs three settings into one byte as the LZMA format does: lc 3, lp 0 and pb 2 would give (2
  // * 5 + 0) * 9 + 3 = 93.
  buffer[8] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
  // The header states the full dictionary size even when the encoder used a smaller one for a
  // short block; a decoder may hold a larger dictionary than the stream needs.
  put_little_endian(stored_dictionary_size(lzma_dictionary_size), 4, buffer + 9);

  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
    report_compression_failure(length, n);
    return false;
  }
  stream.next_in = source;
  stream.avail_in = n;
  stream.next_out = buffer + compressed_part_header;
  stream.avail_out = length;
  const bool done = encode_all(stream);
  const uint64_t written = stream.total_out;
  // The encoder's memory is released before the result is tested, so both outcomes free it.
  lzma_end(&stream);
  if (!done) {
    report_compression_failure(written, n);
    return false;
  }
  length = compressed_part_header + written;
  return true;
}

// The index goes before the last dot, or at the end without one: "run.out" with state 7 becomes
// "run_0007.out". Indexes above 9999 just take more digits.
std::string make_state_file_name(const std::string& main_path, int32_t state_index) {
  char index[16];
  std::snprintf(index, sizeof index, "%04" PRId32, state_index);
  std::string path = main_path;
  const size_t dot = path.rfind('.');
  path.insert(dot == std::string::npos ? path.size() : dot, std::string("_") + index);
  return path;
}

ResultStream::ResultStream(int32_t version, int32_t flags, int32_t benchmark)
    : version_(version), flags_(flags), benchmark_(benchmark) {}

// Blocks still queued here are dropped, not written; close() is what writes them out.
ResultStream::~ResultStream() {
  // Encodings still under way end with their futures.
  pending_.clear();
  if (file_ != nullptr) std::fclose(file_);
}

bool ResultStream::open(const std::string& path, bool append) {
  // Queued blocks belong to the file opened before, so they are written before path_ and file_
  // change.
  write_pending(true);
  if (file_ != nullptr) close();
  path_ = path;
  file_ = std::fopen(path.c_str(), append ? "ab" : "wb");
  if (file_ == nullptr) fail("Error: Can not open the result database file " + path);
  return true;
}

// The file is closed and forgotten before the report, so nothing can write to it or close it again
// afterwards.
void ResultStream::fail(const std::string& what) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  report_run_time_failure(what);
}

// Returns the failure as text, empty on success, instead of reporting it, so that
// write_block_piece_on_team can keep it for later.
std::string ResultStream::bytes_not_written(const void* data, uint64_t count) {
  if (file_ == nullptr) return "Error: Can not write the result database file " + path_ + " (the file is not open)";
  if (count != 0 && std::fwrite(data, 1, count, file_) != count)
    return "Error: Can not write the result database file " + path_;
  return {};
}

void ResultStream::write_bytes(const void* data, uint64_t count) {
  const std::string failure = bytes_not_written(data, count);
  if (!failure.empty()) fail(failure);
}

void ResultStream::write_word(uint32_t value) {
  uint8_t bytes[4];
  put_little_endian(value, 4, bytes);
  write_bytes(bytes, 4);
}

// The limit is 2147483647 bytes, and the callers include the four bytes of the prefix in the
// total.
bool block_length_fits(uint64_t total_length) { return total_length <= uint64_t{INT32_MAX}; }

void ResultStream::check_block_length(uint64_t total) {
  // In benchmark mode the prefix is always 1 and holds no length.
  if (benchmark_ != 0 || block_length_fits(total)) return;
  fail("Error: A result block of " + std::to_string(total) +
       " bytes exceeds the 2 GiB limit of a block in the result database file " + path_);
}

// The header is 20 bytes: a four-letter tag and four little-endian words, the last being the low
// 32 bits of the time in seconds.
void ResultStream::write_header() {
  write_pending(true);
  write_bytes(benchmark_ != 0 ? "KEBM" : "KEDB", 4);
  write_word(static_cast<uint32_t>(version_));
  write_word(result_header_length);
  write_word(static_cast<uint32_t>(flags_));
  write_word(static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) & 0xffffffffu));
}

// Takes over the body. The first result_plain_head bytes stay uncompressed, and a body no longer
// than that is stored plain even when compression is on.
void ResultStream::write_block(byte_vector body) {
  if (piece_block_.open) fail("Error: A result block was handed over inside another in " + path_);
  PendingBlock block;
  block.compressed = (flags_ & result_flag_compressed) != 0 && body.size() > result_plain_head;
  block.body = std::move(body);
  if (block.compressed) {
    // Encoded on a thread of its own; the body's bytes stay with the queue
    // (moving the body keeps them where they are) until the block is
    // written.
    const uint8_t* rest = block.body.data() + result_plain_head;
    const uint64_t n = block.body.size() - result_plain_head;
    block.encoded = std::async(std::launch::async, [rest, n] {
      uint64_t length = compression_capacity(n);
      byte_vector buffer(compressed_part_header + length);
      // An empty result stands for failure; a successful one holds at least the compressed-part
      // header, so the two cannot be confused.
      if (!compress_lzma_block(rest, n, buffer.data(), length)) return byte_vector{};
      buffer.resize(length);
      return buffer;
    });
  }
  pending_bytes_ += block.body.size();
  pending_.push_back(std::move(block));
  // Writes what is already finished at the front and waits only when the queue has grown too
  // large.
  write_pending(false);
}

// The body length must be known now because the prefix of a plain block is written ahead of its
// pieces: a body of 100 bytes gets the prefix 104. A block to be compressed is gathered instead,
// as its stored length is known only after encoding.
void ResultStream::begin_block(uint64_t body_length) {
  if (piece_block_.open) fail("Error: A result block was begun before the one before it ended in " + path_);
  piece_block_ = PieceBlock{};
  piece_block_.open = true;
  piece_block_.length = body_length;
  piece_block_.gathered = (flags_ & result_flag_compressed) != 0 && body_length > result_plain_head;
  if (piece_block_.gathered) {
    piece_block_.body.reserve(body_length);
    return;
  }
  // The blocks handed over before this one go first.
  write_pending(true);
  const uint64_t total = body_length + 4;
  check_block_length(total);
  std::lock_guard<std::mutex> lock(block_mutex_);
  write_word(benchmark_ != 0 ? 1u : static_cast<uint32_t>(total));
}

void ResultStream::write_block_piece(const uint8_t* data, uint64_t count) {
  write_block_piece_on_team(data, count);
  if (!piece_block_.failure.empty()) fail(piece_block_.failure);
}

// Keeps a failure in the block instead of reporting it, for write_block_piece or end_block to
// report. After the first failure further pieces are ignored. The received count and the gathered
// body change outside the lock, so calls must follow one another in file order.
void ResultStream::write_block_piece_on_team(const uint8_t* data, uint64_t count) {
  PieceBlock& block = piece_block_;
  if (!block.failure.empty()) return;
  // Comparing with the bytes still due avoids the overflow that adding count to received could
  // cause.
  if (!block.open || count > block.length - block.received) {
    block.failure = "Error: A result block of " + std::to_string(block.length) + " bytes was given more in " + path_;
    return;
  }
  block.received += count;
  if (block.gathered) {
    append_bytes(data, static_cast<int64_t>(count), block.body);
    return;
  }
  std::lock_guard<std::mutex> lock(block_mutex_);
  block.failure = bytes_not_written(data, count);
}

void ResultStream::end_block() {
  if (!piece_block_.failure.empty()) fail(piece_block_.failure);
  if (!piece_block_.open || piece_block_.received != piece_block_.length) {
    fail("Error: A result block of " + std::to_string(piece_block_.length) + " bytes was given " +
         std::to_string(piece_block_.received) + " in " + path_);
  }
  // Must be cleared before write_block, which refuses a body while a piece block is open.
  piece_block_.open = false;
  if (piece_block_.gathered) write_block(std::move(piece_block_.body));
  piece_block_.body = byte_vector{};
}

// Returns one of two reusable buffers; any which other than 0 selects the second. A larger request
// replaces the buffer, so earlier pointers to it and its contents are lost, while a smaller one
// returns the same memory.
uint8_t* ResultStream::piece_room(int32_t which, uint64_t bytes) {
  const size_t k = which == 0 ? 0 : 1;
  if (piece_room_bytes_[k] < bytes || !piece_rooms_[k]) {
    // Default-initialised: the bytes are written before they are read.
    piece_rooms_[k] = std::make_unique_for_overwrite<uint8_t[]>(std::max<uint64_t>(bytes, 1));
    piece_room_bytes_[k] = bytes;
  }
  return piece_rooms_[k].get();
}

void ResultStream::write_oldest() {
  PendingBlock& block = pending_.front();
  const byte_vector& body = block.body;
  if (block.compressed) {
    // Waits here if the encoding is still running.
    const byte_vector part = block.encoded.get();
    if (part.empty()) fail("Error: Can not compress a block of the result database file " + path_);
    const uint64_t total = result_plain_head + 4 + part.size();
    check_block_length(total);
    // Held over prefix and body so that no other locked write can come between them.
    std::lock_guard<std::mutex> lock(block_mutex_);
    write_word(benchmark_ != 0 ? 1u : static_cast<uint32_t>(total));
    write_bytes(body.data(), result_plain_head);
    write_bytes(part.data(), part.size());
  } else {
    const uint64_t total = body.size() + 4;
    check_block_length(total);
    std::lock_guard<std::mutex> lock(block_mutex_);
    write_word(benchmark_ != 0 ? 1u : static_cast<uint32_t>(total));
    write_bytes(body.data(), body.size());
  }
  // Subtracts the uncompressed size, the same amount write_block added, and must precede the pop
  // that destroys the body.
  pending_bytes_ -= body.size();
  pending_.pop_front();
}

// With all set, empties the queue. Otherwise it stops at the first block still being encoded,
// unless the queue is crowded: with 4 threads a fifth block forces a wait for the oldest, as do
// two bodies of 300 MiB, while a single body of 600 MiB may stay.
void ResultStream::write_pending(bool all) {
  const size_t threads = static_cast<size_t>(std::max(1, omp_get_max_threads()));
  while (!pending_.empty()) {
    const PendingBlock& oldest = pending_.front();
    // The compressed test must come first: a plain block has no encoding started, and its future
    // may not be waited on.
    const bool done = !oldest.compressed ||
                      oldest.encoded.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    const bool crowded =
        pending_.size() > threads || (pending_.size() > 1 && pending_bytes_ > pending_byte_budget);
    if (!all && !done && !crowded) return;
    write_oldest();
  }
}

void ResultStream::close() {
  if (piece_block_.open) fail("Error: A result block was left unfinished in " + path_);
  write_pending(true);
  // The rooms serve the blocks of one file: between states the run does
  // not hold them (a restart dump at the end would find them still there).
  for (int k = 0; k < 2; ++k) {
    piece_rooms_[k].reset();
    piece_room_bytes_[k] = 0;
  }
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  // Closing flushes buffered bytes, so a write error may show up only here. file_ is already null,
  // which keeps the destructor from closing the file twice.
  if (std::fclose(file) != 0) {
    report_run_time_failure("Error: Can not write the result database file " + path_);
  }
}
