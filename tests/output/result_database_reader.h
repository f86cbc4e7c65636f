// Test-only reader of the result database container: the header, the chain
// of blocks and their bodies, each compressed part decoded with liblzma's
// raw LZMA1 decoder from the size and properties stored in front of it.
// Malformed files throw std::runtime_error naming the offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/result_container.h"

struct ResultHeaderWords {
  std::string magic;
  int32_t version = 0;
  int32_t header_length = 0;
  int32_t flags = 0;
  uint32_t created = 0;
};

struct StoredBlock {
  uint64_t offset = 0;         // of the length prefix in the file
  int32_t prefix = 0;          // the length prefix as stored
  bool compressed = false;
  uint64_t stored_n = 0;       // compressed form: the size in the part header
  uint8_t properties = 0;      // compressed form: the LZMA properties byte
  uint32_t dictionary = 0;     // compressed form: the stored dictionary size
  uint64_t stream_length = 0;  // compressed form: bytes of the raw stream
  byte_vector body;            // the body, decoded
};

struct StoredResultFile {
  bool has_header = false;
  ResultHeaderWords header;
  std::vector<StoredBlock> blocks;
};

// Reads a main file (with_header true) or a state file; flags are the
// header flags of the database (a state file has no header of its own).
StoredResultFile read_result_file(const std::string& path, bool with_header, int32_t flags = 0);

// Decodes a raw LZMA1 stream without end marker of n uncompressed bytes.
byte_vector decode_lzma1_stream(const uint8_t* stream, uint64_t stream_length,
                                uint8_t properties, uint32_t dictionary, uint64_t n);

// One entry of a range table, with the group header it belongs to.
struct StoredRange {
  std::string name;
  int32_t entity_kind = 0, component = 0, location = 0, key = 0;
  float min = 0.0f, max = 0.0f;
};
struct StoredRangeTable {
  int32_t state_index = 0;
  int32_t slot_count = 0;
  int32_t headers = 0;  // group headers written
  std::vector<StoredRange> entries;
};
// Parses block 1021. A group header starts with a name (a letter), an
// entry with its location (0 to 7).
StoredRangeTable parse_range_table(const byte_vector& body);

// Little-endian values of a body at a byte offset.
int32_t body_int32(const byte_vector& body, uint64_t offset);
float body_float(const byte_vector& body, uint64_t offset);
double body_double(const byte_vector& body, uint64_t offset);
