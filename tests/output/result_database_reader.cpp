/*
 * Loads a result file whole and splits it into blocks, so that tests can compare stored bytes with
 * what was written. read_result_file steps from block to block by the length prefixes and has
 * decode_lzma1_stream unpack compressed parts, so a block's body always comes out in plain form.
 * parse_range_table then works on one such body, without the file. All integer and floating-point
 * fields go through one bounds-checked little-endian read, and malformed data is reported by
 * throwing std::runtime_error. The functions share no state.
 */
#include "output/result_database_reader.h"

#include <lzma.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

uint64_t little_endian(const byte_vector& bytes, uint64_t offset, int width) {
  if (offset + width > bytes.size()) {
    throw std::runtime_error("read past the end at offset " + std::to_string(offset));
  }
  uint64_t value = 0;
  // The bytes are taken from the highest down, so the result does not depend on the byte order of
  // the machine: 16, 0, 0, 0 gives 16.
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[offset + i];
  return value;
}

}  // namespace

int32_t body_int32(const byte_vector& body, uint64_t offset) {
  return static_cast<int32_t>(little_endian(body, offset, 4));
}

float body_float(const byte_vector& body, uint64_t offset) {
  const uint32_t bits = static_cast<uint32_t>(little_endian(body, offset, 4));
  float value;
  // The bit pattern is copied, not converted: 0x3F000000 becomes 0.5, where a cast would give the
  // integer's numeric value.
  std::memcpy(&value, &bits, 4);
  return value;
}

double body_double(const byte_vector& body, uint64_t offset) {
  const uint64_t bits = little_endian(body, offset, 8);
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

byte_vector decode_lzma1_stream(const uint8_t* stream, uint64_t stream_length,
                                uint8_t properties, uint32_t dictionary, uint64_t n) {
  lzma_options_lzma options{};
  // The byte packs (pb * 5 + lp) * 9 + lc. For 93 this gives lc = 93 % 9 = 3, lp = 10 % 5 = 0 and
  // pb = 93 / 45 = 2.
  options.lc = properties % 9;
  options.lp = (properties / 9) % 5;
  options.pb = properties / 45;
  options.dict_size = dictionary;
  options.ext_flags = 0;  // no end marker: the size alone ends the stream
  lzma_set_ext_size(options, n);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options},
                                 {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream decoder = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&decoder, filters) != LZMA_OK) {
    throw std::runtime_error("the LZMA1EXT decoder refuses the stored properties");
  }
  byte_vector out(n);
  decoder.next_in = stream;
  decoder.avail_in = stream_length;
  decoder.next_out = out.data();
  decoder.avail_out = n;
  // One call is enough because the whole stream and room for the whole output are supplied at
  // once. LZMA_FINISH tells the decoder that no more input will come.
  const lzma_ret status = lzma_code(&decoder, LZMA_FINISH);
  const uint64_t produced = decoder.total_out;
  const uint64_t consumed = decoder.total_in;
  // The totals are saved before this call, and the decoder is released before the check below, so
  // the throw does not leak its memory.
  lzma_end(&decoder);
  // Reaching the end is not enough: a short output or unused stream bytes would mean that the
  // stored size or the block length is wrong.
  if (status != LZMA_STREAM_END || produced != n || consumed != stream_length) {
    throw std::runtime_error("LZMA stream does not decode to its stored size (status " +
                             std::to_string(status) + ", " + std::to_string(produced) + " of " +
                             std::to_string(n) + " bytes, " + std::to_string(consumed) + " of " +
                             std::to_string(stream_length) + " stream bytes)");
  }
  return out;
}

// The flags argument counts only for files without a header; otherwise the header's own flags
// replace it.
StoredResultFile read_result_file(const std::string& path, bool with_header, int32_t flags) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const byte_vector bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  StoredResultFile file;
  uint64_t at = 0;
  if (with_header) {
    if (bytes.size() < result_header_length) throw std::runtime_error("short header in " + path);
    file.has_header = true;
    file.header.magic.assign(bytes.begin(), bytes.begin() + 4);
    file.header.version = body_int32(bytes, 4);
    file.header.header_length = body_int32(bytes, 8);
    file.header.flags = body_int32(bytes, 12);
    file.header.created = static_cast<uint32_t>(body_int32(bytes, 16));
    flags = file.header.flags;
    at = result_header_length;
  }
  const bool compression = (flags & result_flag_compressed) != 0;
  while (at < bytes.size()) {
    StoredBlock block;
    block.offset = at;
    block.prefix = body_int32(bytes, at);
    const uint64_t length = static_cast<uint32_t>(block.prefix);
    // The prefix counts its own 4 bytes, so a smaller value is invalid, and a length of 0 would
    // keep the loop at the same place forever.
    if (length < 4 || at + length > bytes.size()) {
      throw std::runtime_error("bad length prefix " + std::to_string(block.prefix) +
                               " at offset " + std::to_string(at) + " of " + path);
    }
    const uint64_t head = result_plain_head + 4;
    // A block no longer than its prefix and plain head has no compressed part, even in a
    // compressed file.
    if (compression && length > head) {
      if (length < head + compressed_part_header) {
        throw std::runtime_error("compressed block too short at offset " + std::to_string(at));
      }
      block.compressed = true;
      // The 12 plain bytes go in first and the decoded rest is appended, which restores the body
      // as it was before compression.
      block.body.assign(bytes.begin() + at + 4, bytes.begin() + at + head);
      block.stored_n = little_endian(bytes, at + head, 8);
      block.properties = bytes[at + head + 8];
      block.dictionary = static_cast<uint32_t>(little_endian(bytes, at + head + 9, 4));
      block.stream_length = length - head - compressed_part_header;
      const byte_vector rest =
          decode_lzma1_stream(bytes.data() + at + head + compressed_part_header,
                              block.stream_length, block.properties, block.dictionary,
                              block.stored_n);
      block.body.insert(block.body.end(), rest.begin(), rest.end());
    } else {
      block.body.assign(bytes.begin() + at + 4, bytes.begin() + at + length);
    }
    file.blocks.push_back(std::move(block));
    at += length;
  }
  return file;
}

StoredRangeTable parse_range_table(const byte_vector& body) {
  if (body_int32(body, 0) != 1021) throw std::runtime_error("not a range table");
  StoredRangeTable table;
  table.state_index = body_int32(body, 4);
  table.slot_count = body_int32(body, 8);
  // Kept across iterations, because the name, kind and component of a group header apply to all
  // entries up to the next header.
  StoredRange current;
  uint64_t at = 12;
  while (at < body.size()) {
    if (body[at] >= 'A') {
      const char* name = reinterpret_cast<const char*>(body.data() + at);
      current.name.assign(name, strnlen(name, 40));
      current.entity_kind = body_int32(body, at + 40);
      current.component = body_int32(body, at + 44);
      ++table.headers;
      // A header takes 40 + 4 + 4 bytes. Control then falls through to read an entry, so a header
      // must be followed by at least one; at the end of the body the read throws.
      at += 48;
    } else if (table.headers == 0) {
      throw std::runtime_error("range entry before any group header");
    }
    current.location = body_int32(body, at);
    current.key = body_int32(body, at + 4);
    current.min = body_float(body, at + 8);
    current.max = body_float(body, at + 12);
    table.entries.push_back(current);
    at += 16;
  }
  return table;
}
