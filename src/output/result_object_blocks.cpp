/*
 * Turns the records of springs, SPR connectors, rebar trusses, failed ties, fragments, glue lines,
 * spot-weld lists and material directions into block bodies of the result database. Each builder
 * starts a body with the block kind and a state word, walks its records in stored order and
 * appends their values, so a reader matches entries by position. The two write functions at the
 * end call the state builders and pass the finished bodies to the stream, while the three mesh
 * builders only return theirs. The SPR damage and rebar quantity builders also add ranges to the
 * caller's slots, which is done under the stream's block mutex.
 */
#include "output/result_object_blocks.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "model/run_controls.h"
#include "state/physics_counts.h"

namespace {

// Word w (1-based) of record r (1-based) of records of `width` words.
int64_t word_at(int64_t start, int64_t width, int64_t r, int64_t w) {
  // Both counts start at 1 while the arrays start at 0, hence the two subtractions. With start 500
  // and width 100, word 6 of record 2 is at 500 + 100 + 5 = 605. The arithmetic is 64-bit
  // throughout.
  return start + (r - 1) * width + (w - 1);
}

// A block that lists nothing beyond kind and state index is left out.
byte_vector or_empty(byte_vector body) {
  // The kind and the state index take 4 bytes each, so a body of 8 bytes has no entries; clearing
  // it is the signal write_if_any tests for.
  if (body.size() <= 8) body.clear();
  return body;
}

void append_real(double value, byte_vector& body) { append_float(static_cast<float>(value), body); }

// A glue line's or spot-weld list's ID and point count from its record's
// words 1 to 3; returns its first and last point.
std::pair<int32_t, int32_t> append_point_list(int64_t start, int64_t width, int32_t record,
                                              byte_vector& body) {
  const int32_t first = ia[word_at(start, width, record, 2)];
  const int32_t last = ia[word_at(start, width, record, 3)];
  append_int32(ia[word_at(start, width, record, 1)], body);
  // Both ends belong to the list: points 5 to 8 give a count of 4. Callers must therefore loop up
  // to and including the returned last point.
  append_int32(last - first + 1, body);
  return {first, last};
}

void write_if_any(ResultStream& stream, const byte_vector& body) {
  if (!body.empty()) stream.write_block(body);
}

}  // namespace

// The two lists grow together, so a key's position is the order in which its group number first
// appeared. Trusses with groups 1, 1, 2 and keys 70, 70, 80 give {70, 80}. rebar_quantity_block
// reads its key list at group number minus 1, so the positions have to agree with the numbering.
std::vector<int32_t> rebar_groups() {
  std::vector<int32_t> seen, keys;
  for (int32_t t = 1; t <= rebar_truss_count; ++t) {
    const int32_t group = ia[word_at(ip_rebar_itruss, rebar_truss_words, t, 6)];
    // The test is on the group number, not the key: two groups that share a key still get an entry
    // each.
    if (std::find(seen.begin(), seen.end(), group) != seen.end()) continue;
    seen.push_back(group);
    keys.push_back(ia[word_at(ip_rebar_itruss, rebar_truss_words, t, 10)]);
  }
  return keys;
}

// The user ID of the first node of a spring's node group (0 for an empty
// group).
int32_t first_group_node(int64_t ptr, int64_t members, int32_t s) {
  // Entries s and s + 1 of the pointer array bound the group, the second one exclusive, and count
  // members from 1. Values 4 and 7 mean members 4 to 6, the first of them read at members + 3.
  // Equal values mean an empty group, and the member list is then not read.
  const int32_t first = ia[ptr + s];
  return first < ia[ptr + s + 1] ? node_i2u(ia[members + first - 1]) : 0;
}

byte_vector spring_ids_block() {
  byte_vector body = block_start(block_spring_ids, 0);
  for (int32_t s = 0; s < spring_count; ++s) {
    append_int32(ia[ip_spring_i2u + s], body);
    append_int32(first_group_node(ip_spring_ptr_sn, ip_spring_sn, s), body);
    append_int32(first_group_node(ip_spring_ptr_mn, ip_spring_mn, s), body);
  }
  return body;
}

byte_vector spr_ids_block() {
  byte_vector body = block_start(block_spr_ids, 0);
  for (int32_t c = 1; c <= spr_connector_count; ++c) append_int32(ia[word_at(ip_spr_idata, spr_integer_words, c, 1)], body);
  return body;
}

byte_vector rebar_trusses_block() {
  byte_vector body = block_start(block_rebar_trusses, 0);
  for (int32_t t = 1; t <= rebar_truss_count; ++t) {
    append_int32(ia[word_at(ip_rebar_itruss, rebar_truss_words, t, 10)], body);
    append_int32(node_i2u(ia[word_at(ip_rebar_itruss, rebar_truss_words, t, 7)]), body);
    append_int32(node_i2u(ia[word_at(ip_rebar_itruss, rebar_truss_words, t, 8)]), body);
  }
  return body;
}

byte_vector failed_tie_nodes_block(int32_t state_index) {
  byte_vector body = block_start(block_failed_tie_nodes, state_index);
  for (int32_t r = 1; r <= merge_failure_record_count; ++r) {
    // Only records whose word 3 is 2 are listed; failed_tie_values_block applies the same test.
    if (ia[word_at(ip_merge_ifail, tie_failure_record_words, r, 3)] != 2) continue;
    const int32_t node = ia[word_at(ip_merge_ifail, tie_failure_record_words, r, 1)];
    // A node is listed only while its ip_node_free entry is 0. Repeats are not removed, so a node
    // with two qualifying records appears twice.
    if (ia[ip_node_free + node - 1] == 0) append_int32(node_i2u(node), body);
  }
  return or_empty(std::move(body));
}

byte_vector failed_tie_values_block(int32_t state_index) {
  byte_vector body = block_start(block_failed_tie_values, state_index);
  for (int32_t r = 1; r <= merge_failure_record_count; ++r) {
    if (ia[word_at(ip_merge_ifail, tie_failure_record_words, r, 3)] != 2) continue;
    append_int32(ia[word_at(ip_merge_ifail, tie_failure_record_words, r, 4)], body);
  }
  return or_empty(std::move(body));
}

byte_vector failed_springs_block(int32_t state_index) {
  byte_vector body = block_start(block_failed_springs, state_index);
  for (int32_t s = 0; s < spring_count; ++s)
    if (ia[ip_spring_fail + s] != 0) append_int32(ia[ip_spring_i2u + s], body);
  return or_empty(std::move(body));
}

// Every connector contributes the 14 floats of words 31 to 44, whatever its state, so connector c
// starts at a fixed offset in the body.
byte_vector spr_state_block(int32_t state_index) {
  byte_vector body = block_start(block_spr_state, state_index);
  for (int32_t c = 1; c <= spr_connector_count; ++c)
    for (int32_t w = 31; w <= 44; ++w) append_real(ra[word_at(ip_spr_rdata, spr_real_words, c, w)], body);
  return body;
}

byte_vector spr_damage_block(int32_t state_index, const std::string& damage_name,
                             RangeSlots& slots) {
  byte_vector body = block_start(block_spr_damage, state_index);
  append_name(damage_name, body);
  for (int32_t c = 1; c <= spr_connector_count; ++c) {
    // Rounded once, so that the value in the block and the range record are the same float.
    const float damage = static_cast<float>(ra[word_at(ip_spr_rdata, spr_real_words, c, 45)]);
    append_float(damage, body);
    RangeRecord record;
    record.name = damage_name;
    // A connector has a single damage value, which is therefore both ends of its range.
    record.min = record.max = damage;
    record.entity_kind = range_entity_spr;
    record.component = component_generic_scalar;
    record.location = range_location_spr;
    record.key = ia[word_at(ip_spr_idata, spr_integer_words, c, 1)];
    add_range_record(slots, c - 1, record);
  }
  return body;
}

byte_vector rebar_status_block(int32_t state_index) {
  byte_vector body = block_start(block_rebar_status, state_index);
  // Word 9 is reduced to a flag: positive gives 1, zero or negative gives 0.
  for (int32_t t = 1; t <= rebar_truss_count; ++t)
    append_int32(ia[word_at(ip_rebar_itruss, rebar_truss_words, t, 9)] > 0 ? 1 : 0, body);
  return body;
}

byte_vector rebar_quantity_block(int32_t state_index, int32_t word, const std::string& name,
                                 const std::vector<int32_t>& group_keys, RangeSlots& slots) {
  byte_vector body = block_start(block_rebar_quantity, state_index);
  append_name(name, body);
  const size_t groups = group_keys.size();
  // A group that no truss refers to keeps these start values, and the last loop still adds a
  // record for it.
  std::vector<float> low(groups, range_start_min), high(groups, range_start_max);
  for (int32_t t = 1; t <= rebar_truss_count; ++t) {
    const float value = static_cast<float>(ra[word_at(ip_rebar_rtruss, rebar_truss_words, t, word)]);
    append_float(value, body);
    const int32_t group = ia[word_at(ip_rebar_itruss, rebar_truss_words, t, 6)];
    // The value is already in the body at this point, so a truss with a group number outside 1 to
    // the number of keys is still written and only stays out of the ranges. Testing for less than
    // 1 first keeps a negative number from becoming a huge size_t.
    if (group < 1 || static_cast<size_t>(group) > groups) continue;
    low[group - 1] = std::min(low[group - 1], value);
    high[group - 1] = std::max(high[group - 1], value);
  }
  for (size_t g = 0; g < groups; ++g) {
    RangeRecord record;
    record.name = name;
    record.min = low[g];
    record.max = high[g];
    record.entity_kind = range_entity_rebar;
    record.component = component_generic_scalar;
    record.location = range_location_rebar;
    record.key = group_keys[g];
    add_range_record(slots, static_cast<int32_t>(g), record);
  }
  return body;
}

byte_vector fragment_block(int32_t state_index, int32_t fragment, int64_t member_offset) {
  byte_vector body = block_start(block_fragment, state_index);
  const int64_t f = fragment - 1;
  append_int32(64, body);
  append_int32(fragment, body);
  append_float(sa[ip_frag_mass + f], body);
  append_float(0.0f, body);
  for (int64_t start : {ip_frag_velo, ip_frag_cog, ip_frag_spin})
    for (int64_t i = 0; i < 3; ++i) append_float(sa[start + 3 * f + i], body);
  // The member lists of all fragments lie end to end, so the count alone does not locate them; the
  // caller supplies the offset as a running sum.
  const int32_t members = ia[ip_frag_num + f];
  for (int64_t m = 0; m < members; ++m) append_int32(ia[ip_frag_list + member_offset + m], body);
  return body;
}

byte_vector glue_line_block(int32_t state_index, int32_t line) {
  byte_vector body = block_start(block_glue_line, state_index);
  const auto [first, last] = append_point_list(ip_glue_line_idata, glue_line_words, line, body);
  // Word 4 holds a single-precision value: copied as it stands.
  append_int32(ia[word_at(ip_glue_line_idata, glue_line_words, line, 4)], body);
  // The order is words 17, 18, 19 and then 13, four floats a point: points 5 to 8 add 16 floats.
  for (int32_t p = first; p <= last; ++p)
    for (int32_t w : {17, 18, 19, 13}) append_real(ra[word_at(ip_glue_point_rdata, glue_point_words, p, w)], body);
  return body;
}

byte_vector spot_weld_list_block(int32_t state_index, int32_t list) {
  byte_vector body = block_start(block_spot_weld_list, state_index);
  const auto [first, last] = append_point_list(ip_sw_idata, spot_weld_list_words, list, body);
  append_real(ra[word_at(ip_sw_rdata, spot_weld_list_words, list, 7)], body);
  append_real(ra[word_at(ip_sw_rdata, spot_weld_list_words, list, 8)], body);
  // Each point adds one integer, then words 14 to 19, and word 13 last.
  for (int32_t p = first; p <= last; ++p) {
    append_int32(ia[word_at(ip_sw_point_idata, spot_weld_point_words, p, 1)], body);
    for (int32_t w = 14; w <= 19; ++w) append_real(ra[word_at(ip_sw_point_rdata, spot_weld_point_words, p, w)], body);
    append_real(ra[word_at(ip_sw_point_rdata, spot_weld_point_words, p, 13)], body);
  }
  return body;
}

byte_vector direction_elements_block(int32_t state_index, const MaterialDirections& directions,
                                     int32_t group) {
  byte_vector body = block_start(block_direction_elements, state_index);
  append_int32(directions.material_ids[group], body);
  // The start entries count from 1 and the end is exclusive: starts 1 and 4 select elements[0] to
  // elements[2]. The last group needs an entry after its own as well.
  for (int32_t e = directions.element_start[group]; e < directions.element_start[group + 1]; ++e)
    append_int32(directions.elements[e - 1], body);
  return body;
}

byte_vector direction_vectors_block(int32_t state_index, const MaterialDirections& directions,
                                    int32_t group) {
  byte_vector body = block_start(block_direction_vectors, state_index);
  append_int32(directions.material_ids[group], body);
  append_int32(directions.directions_per_element[group], body);
  for (int32_t v = directions.vector_start[group]; v < directions.vector_start[group + 1]; ++v)
    for (int32_t i = 0; i < 3; ++i) append_real(directions.vectors[3 * static_cast<size_t>(v - 1) + i], body);
  return body;
}

void write_failed_tie_blocks(ResultWriter& writer, int32_t state_index) {
  if (merge_failure_record_count == 0) return;
  write_if_any(writer.stream, failed_tie_nodes_block(state_index));
  write_if_any(writer.stream, failed_tie_values_block(state_index));
}

void write_object_blocks(ResultWriter& writer, RangeSlots& slots, int32_t state_index) {
  ResultStream& stream = writer.stream;
  if (spring_count != 0) write_if_any(stream, failed_springs_block(state_index));
  if (spr_connector_count != 0) {
    stream.write_block(spr_state_block(state_index));
    byte_vector damage;
    {
      // Held while the body is built, because the builder changes the range slots; this scope ends
      // before the block is written.
      std::lock_guard<std::mutex> lock(stream.block_mutex());
      damage = spr_damage_block(state_index, writer.names.connector_damage(), slots);
    }
    stream.write_block(damage);
  }
  if (rebar_truss_count > 0) {
    stream.write_block(rebar_status_block(state_index));
    // The null name marks word 8, which takes the connector damage name that the SPR damage block
    // also uses.
    const struct {
      int32_t word;
      const char* name;
    } quantities[] = {{4, "Diameter"}, {8, nullptr}, {9, "Effective plastic strain"},
                      {11, "Axial stress"}, {12, "Axial force"}};
    for (const auto& q : quantities) {
      const std::string& name =
          q.name == nullptr ? writer.names.connector_damage() : writer.names.name(q.name);
      byte_vector body;
      {
        std::lock_guard<std::mutex> lock(stream.block_mutex());
        body = rebar_quantity_block(state_index, q.word, name, writer.rebar_group_keys, slots);
      }
      stream.write_block(body);
    }
  }
  // Fragments must be visited in order without skipping any, since each offset is the sum of the
  // earlier counts: counts 5 and 3 give offsets 0 and 5.
  int64_t member_offset = 0;
  for (int32_t f = 1; f <= fragment_count; ++f) {
    stream.write_block(fragment_block(state_index, f, member_offset));
    member_offset += ia[ip_frag_num + f - 1];
  }
  for (int32_t line = 1; line <= glue_line_count; ++line)
    stream.write_block(glue_line_block(state_index, line));
  const MaterialDirections& directions = writer.directions;
  // The two blocks of a group are written back to back, and both begin with the group's material
  // ID.
  for (int32_t g = 0; g < directions.group_count; ++g) {
    stream.write_block(direction_elements_block(state_index, directions, g));
    stream.write_block(direction_vectors_block(state_index, directions, g));
  }
  for (int32_t list = 1; list <= spot_weld_count; ++list)
    stream.write_block(spot_weld_list_block(state_index, list));
}
