/*
 * Turns the model's work arrays into the byte bodies of result blocks and writes the mesh section
 * from them. A block function begins with block_start, adds its values through the append
 * functions and returns a finished body, which the write functions pass to a stream that is
 * already open. The ID, part and connectivity blocks of a class run over the same internal element
 * order, so their nth entries belong to the same element. The history table and the flag functions
 * serve a separate purpose: they tell which quantities the materials of an element family keep.
 */
#include "output/result_mesh_section.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "output/result_object_blocks.h"
#include "output/result_particle_blocks.h"
#include "state/material_type_codes.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "state/sph_counts.h"

// The first class with this result type decides; 0 means that no class has it.
int32_t result_family_code(int32_t result_type) {
  for (const ResultElementClass& element_class : result_element_classes) {
    if (element_class.result_type == result_type) return element_class.family;
  }
  return 0;
}

// Shells are counted in n_shells, not in the per-family array, so block loops take their bound
// from here instead of reading element_count directly.
int32_t result_class_element_count(const ResultElementClass& element_class) {
  return element_class.family == family_shell ? n_shells : element_count[element_class.family];
}

namespace {

struct SlotEntry {
  int32_t quantity;
  int32_t position;
};

// One row can serve several material types that share a layout, as types 34 and 51 do. Positions
// count from 0 within the type's history values.
struct SlotRow {
  std::initializer_list<int32_t> types;
  std::initializer_list<SlotEntry> entries;
};

// Where each result quantity sits in a material type's history values.
const SlotRow history_slot_rows[] = {
    {{1}, {{3, 6}, {4, 7}, {44, 8}}},
    {{2}, {{1, 0}, {3, 2}, {4, 3}, {23, 6}}},
    {{3}, {{1, 0}, {3, 1}, {4, 2}, {21, 14}, {23, 7}}},
    {{4}, {{3, 0}}},
    {{6}, {{1, 0}, {3, 16}, {4, 14}, {20, 7}}},
    {{7}, {{1, 0}, {4, 4}, {45, 1}}},
    {{9}, {{46, 6}, {47, 7}, {48, 8}, {49, 9}}},
    {{20}, {{1, 0}, {4, 3}, {5, 1}, {45, 4}}},
    {{21}, {{1, 0}, {4, 1}, {41, 3}, {45, 4}}},
    {{22}, {{1, 7}, {4, 8}}},
    {{23},
     {{7, 13}, {8, 14}, {9, 15}, {10, 16}, {11, 17}, {12, 18}, {13, 19}, {14, 20}, {15, 21},
      {16, 22}, {17, 23}, {18, 24}, {19, 25}}},
    {{24}, {{1, 0}, {3, 3}, {4, 4}, {6, 1}, {23, 12}}},
    {{26}, {{4, 0}}},
    {{27}, {{1, 0}, {4, 4}, {23, 3}, {45, 1}}},
    {{28}, {{66, 60}}},
    {{29},
     {{1, 16}, {3, 18}, {4, 17}, {23, 21}, {24, 0}, {25, 1}, {26, 2}, {27, 3}, {28, 4},
      {29, 5}, {30, 6}, {31, 7}, {32, 8}, {33, 9}, {34, 10}, {35, 11}, {36, 12}, {37, 13},
      {38, 14}, {39, 15}, {40, 20}}},
    {{31}, {{1, 0}, {4, 5}, {41, 4}, {43, 3}, {44, 2}}},
    {{32}, {{1, 0}, {3, 3}, {4, 1}}},
    {{33}, {{1, 0}, {3, 20}, {4, 2}, {20, 13}, {23, 19}}},
    {{34, 51}, {{1, 9}, {4, 7}, {23, 18}, {41, 2}, {43, 3}, {44, 5}, {45, 4}, {51, 6}}},
    {{39}, {{3, 0}}},
    {{40}, {{1, 4}, {52, 1}, {53, 0}}},
    {{41}, {{1, 0}, {3, 2}, {4, 3}, {23, 1}}},
    {{42}, {{1, 0}, {45, 1}}},
    {{43}, {{4, 10}, {53, 12}, {54, 11}}},
    {{44}, {{1, 0}, {4, 2}, {55, 12}, {56, 13}, {57, 14}, {58, 15}}},
    {{45}, {{4, 9}, {45, 8}}},
    {{46}, {{1, 0}, {45, 14}, {59, 1}}},
    {{47}, {{4, 0}, {60, 7}, {61, 12}}},
    {{48}, {{1, 20}, {3, 4}, {23, 19}, {62, 7}}},
    {{49}, {{1, 0}, {2, 2}, {23, 3}, {63, 6}}},
    {{50}, {{1, 0}, {3, 1}, {4, 2}, {23, 5}, {42, 3}, {64, 6}, {65, 7}}},
    {{52},
     {{1, 0}, {3, 1}, {4, 2}, {67, 4}, {68, 5}, {69, 7}, {70, 8}, {71, 9}, {72, 10}, {73, 11},
      {74, 12}}},
};

// Quantity codes of flags 1 to 72 (index 0 unused: flag 0 is stress and
// strain).
constexpr int32_t flag_quantities[element_output_flag_count] = {
    0,  1,  2,  45, 3,  4,  41,                                              // flags 0-6
    42, 43, 44, 5,  6,  20, 21, 23, 51,                                      // flags 7-15
    52, 53, 54, 55, 56, 57, 58,                                              // flags 16-22
    59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74,          // flags 23-38
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,      // flags 39-55
    7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,                      // flags 56-68
    46, 47, 48, 49};                                                         // flags 69-72

}  // namespace

// The first row that lists the type settles the answer, so a quantity absent from that row gives
// -1 even if it is quantity 1. Type 3 with quantity 23 gives 7; type 4 with quantity 1 gives -1,
// because its row holds only quantity 3; a type with no row gives 0 for quantity 1.
int32_t history_slot_map(int32_t quantity, int32_t material_type) {
  for (const SlotRow& row : history_slot_rows) {
    for (int32_t type : row.types) {
      if (type != material_type) continue;
      for (const SlotEntry& entry : row.entries) {
        if (entry.quantity == quantity) return entry.position;
      }
      return -1;
    }
  }
  return quantity == 1 ? 0 : -1;  // types without a row keep plastic strain first
}

// Flag 3 gives quantity 45. Flag 0 and flags outside the table both give 0, so the result alone
// does not tell them apart.
int32_t element_output_flag_quantity(int32_t flag) {
  return flag >= 0 && flag < element_output_flag_count ? flag_quantities[flag] : 0;
}

// The flags are the union over the family's material types: one element whose type keeps a
// quantity is enough to set its flag for the whole family, and nothing clears it again. Families
// that are not solid return all zeros.
ElementOutputFlags compute_element_output_flags(int32_t family) {
  ElementOutputFlags flags{};
  if (!is_solid_family(family)) return flags;
  // Each distinct material type once: the flags depend on the type alone.
  std::vector<int32_t> seen;
  for (int32_t e = 1; e <= element_count[family]; ++e) {
    // A part without a material (index 0) has no type.
    const int32_t part = element_part(e, family);
    const int32_t material = part > 0 ? part_material(part) : 0;
    const int32_t type = material > 0 ? material_type_of(material) : 0;
    bool known = false;
    for (int32_t t : seen) known = known || t == type;
    if (known) continue;
    seen.push_back(type);
    // Flag 0 does not depend on the history table: a single type other than the rigid one sets it.
    // The loop below therefore starts at 1.
    if (type != material_type_rigid) flags[0] = 1;
    for (int32_t f = 1; f < element_output_flag_count; ++f) {
      if (history_slot_map(flag_quantities[f], type) >= 0) flags[f] = 1;
    }
  }
  return flags;
}

// Bytes go out lowest first whatever the host's byte order: 258 becomes 2, 1, 0, 0. The cast to
// unsigned makes the shifts work on the plain bit pattern of negative values.
void append_int32(int32_t value, byte_vector& body) {
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// Copies the bit pattern instead of converting the number, then reuses the integer routine so that
// floats get the same byte order.
void append_float(float value, byte_vector& body) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  append_int32(static_cast<int32_t>(bits), body);
}

void append_double(double value, byte_vector& body) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i) body.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// The field has a fixed width, so what follows it stays at a known offset. Shorter names are
// filled with zero bytes, longer ones are cut, and a name of full width has no closing zero.
void append_name(const std::string& name, byte_vector& body) {
  const size_t length = std::min<size_t>(name.size(), result_name_width);
  append_bytes(name.data(), static_cast<int64_t>(length), body);
  body.insert(body.end(), result_name_width - length, 0);
}

// Every body in this section starts with these two words. Mesh blocks pass 0 as the second word,
// while the state index block passes its state index.
byte_vector block_start(int32_t kind, int32_t state_word) {
  byte_vector body;
  append_int32(kind, body);
  append_int32(state_word, body);
  return body;
}

// Both lengths precede both texts, so a reader can split label from value without terminators. An
// empty value is simply a length of 0. No rows leave only the two starting words.
byte_vector run_information_block(const std::vector<RunInformationRow>& rows) {
  byte_vector body = block_start(block_run_information, 0);
  for (const RunInformationRow& row : rows) {
    append_int32(1, body);
    append_int32(static_cast<int32_t>(row.label.size()), body);
    append_int32(static_cast<int32_t>(row.value.size()), body);
    append_bytes(row.label.data(), static_cast<int64_t>(row.label.size()), body);
    append_bytes(row.value.data(), static_cast<int64_t>(row.value.size()), body);
  }
  return body;
}

// IDs follow the internal node order, which is also the order of the vectors in node_vector_block.
// Changing one order without the other would attach values to the wrong nodes.
byte_vector node_ids_block(int32_t state_word) {
  byte_vector body = block_start(block_node_ids, state_word);
  body.reserve(body.size() + 4 * static_cast<size_t>(n_nodes));
  for (int32_t node = 1; node <= n_nodes; ++node) append_int32(node_i2u(node), body);
  return body;
}

byte_vector element_ids_block(const ResultElementClass& element_class, int32_t state_word) {
  byte_vector body = block_start(block_element_ids, state_word);
  append_int32(element_class.result_type, body);
  const int32_t count = result_class_element_count(element_class);
  for (int32_t e = 1; e <= count; ++e) append_int32(ELEMENT_I2U(&e, &element_class.family), body);
  return body;
}

byte_vector element_parts_block(const ResultElementClass& element_class, int32_t state_word) {
  byte_vector body = block_start(block_element_parts, state_word);
  append_int32(element_class.result_type, body);
  const int32_t count = result_class_element_count(element_class);
  for (int32_t e = 1; e <= count; ++e) {
    append_int32(part_i2u(element_part(e, element_class.family)), body);
  }
  return body;
}

// Writes user node IDs, a fixed number per element as given by the class. With remap set, nodes of
// solid elements are first replaced through the node splitting map; other families keep their own
// nodes.
byte_vector connectivity_block(const ResultElementClass& element_class, int32_t state_word,
                               bool remap) {
  byte_vector body = block_start(block_connectivity, state_word);
  append_int32(element_class.result_type, body);
  append_name("Structure", body);
  const int32_t count = result_class_element_count(element_class);
  const bool solid = is_solid_family(element_class.family);
  body.reserve(body.size() + 4 * static_cast<size_t>(count) * element_class.nodes);
  for (int32_t e = 1; e <= count; ++e) {
    const int64_t first = element_node_slot(e, element_class.family);
    for (int32_t k = 0; k < element_class.nodes; ++k) {
      int32_t node = ia[first + k];
      // The test for node > 0 comes before the lookup, since node 0 would read the entry ahead of
      // the map. A map entry of 0 means no replacement. If the entry of node 120 is 45, the user
      // ID of node 45 is written; the map is applied once and not followed further.
      if (remap && solid && node > 0 && ia[ip_split_n2m + node - 1] != 0) {
        node = ia[ip_split_n2m + node - 1];
      }
      append_int32(node_i2u(node), body);
    }
  }
  return body;
}

byte_vector state_index_block(int32_t state_index, float time) {
  byte_vector body = block_start(block_state_index, state_index);
  append_float(time, body);
  return body;
}

// Copies three doubles per node, 24 bytes, from ra beginning at start, so the caller must pass the
// segment that fits the quantity. Any quantity other than coordinates is labelled as velocity.
byte_vector node_vector_block(int32_t state_word, int32_t quantity, int64_t start) {
  byte_vector body = block_start(block_node_vector, state_word);
  append_int32(quantity, body);
  append_name(quantity == node_vector_coordinates ? "Coordinate" : "Velocity", body);
  body.reserve(body.size() + 24 * static_cast<size_t>(n_nodes));
  for (int64_t i = 0; i < 3 * static_cast<int64_t>(n_nodes); ++i) append_double(ra[start + i], body);
  return body;
}

// Lists the user IDs of elements whose fail entry is exactly 1. The block is still returned when
// none failed or the family is not solid; it then holds just the starting words and the class's
// result type.
byte_vector failed_elements_block(const ResultElementClass& element_class, int32_t state_word) {
  byte_vector body = block_start(block_failed_elements, state_word);
  append_int32(element_class.result_type, body);
  if (!is_solid_family(element_class.family)) return body;
  // The table holds a pointer to the segment's start, so the position is read afresh at each call.
  const int64_t fail = *family_segments[element_class.family].fail;
  for (int32_t e = 1; e <= element_count[element_class.family]; ++e) {
    if (ia[fail + e - 1] == 1) append_int32(ELEMENT_I2U(&e, &element_class.family), body);
  }
  return body;
}

// With node splitting active, the normal mesh section leaves connectivity out. The mesh-only
// database does include it then, with split nodes replaced through the map. Without splitting,
// both callers get the plain connectivity.
void write_element_block_set(ResultStream& stream, const ResultElementClass& element_class,
                             int32_t node_splitting_active, bool mesh_only) {
  stream.write_block(element_ids_block(element_class, 0));
  stream.write_block(element_parts_block(element_class, 0));
  if (node_splitting_active == 0 || mesh_only) {
    stream.write_block(connectivity_block(element_class, 0, node_splitting_active != 0));
  }
}

// Opens and closes the stream itself, so the caller passes one that is not open. The header has to
// precede the first block. Kinds with nothing to show are skipped instead of being written empty,
// so a reader cannot count on finding, say, a spring block.
void write_mesh_blocks(ResultStream& stream, const std::string& main_path,
                       const std::vector<RunInformationRow>& rows,
                       int32_t node_splitting_active) {
  stream.open(main_path, false);
  stream.write_header();
  stream.write_block(run_information_block(rows));
  if (n_nodes != 0) stream.write_block(node_ids_block(0));
  if (spring_count != 0) stream.write_block(spring_ids_block());
  if (spr_connector_count != 0) stream.write_block(spr_ids_block());
  if (rebar_truss_count > 0) stream.write_block(rebar_trusses_block());
  for (const ResultElementClass& element_class : result_element_classes) {
    if (result_class_element_count(element_class) == 0) continue;
    write_element_block_set(stream, element_class, node_splitting_active, false);
  }
  if (n_sph_particles != 0) {
    stream.write_block(sph_numbers_block());
    stream.write_block(sph_parts_block());
  }
  stream.close();
}

// Writes a small database with a single state at time 0, using its own stream with both header
// flag arguments 0. It holds neither run information nor connector, rebar or particle blocks.
void write_mesh_only_database(const std::string& main_path, int32_t node_splitting_active) {
  int32_t elements = n_shells;
  for (int32_t f = 1; f <= 9; ++f) elements += element_count[f];
  // With no elements and no nodes, the function returns before a file is created.
  if (elements + n_nodes == 0) return;
  ResultStream stream(result_format_version, result_header_flags(0, 0), 0);
  stream.open(main_path, false);
  stream.write_header();
  if (n_nodes != 0) stream.write_block(node_ids_block(0));
  if (spring_count != 0) stream.write_block(spring_ids_block());
  for (const ResultElementClass& element_class : result_element_classes) {
    if (result_class_element_count(element_class) == 0) continue;
    write_element_block_set(stream, element_class, node_splitting_active, true);
  }
  // The state's index and time go into the main file, while its coordinates go into the state file
  // opened next.
  stream.write_block(state_index_block(0, 0.0f));
  stream.close();
  // The same stream is reused, so the main file must be closed first. No header is written to the
  // state file, and without nodes it receives no block at all.
  stream.open(make_state_file_name(main_path, 0), false);
  if (n_nodes != 0) {
    stream.write_block(node_vector_block(0, node_vector_coordinates, ip_node_coord));
  }
  stream.close();
}
