/*
 * Reads and writes element keyword records in the integer array ia, either field by field or as a
 * whole record. The whole-record routines find field 1 through keyword_field_slot and step on from
 * there, so they rely on a record's fields lying next to each other.
 */
#include "model/mesh/element_keywords.h"

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "input/card_reader.h"
#include "report/input_errors.h"
#include "model/setup_support.h"
#include "state/family_codes.h"

int32_t keyword_field(int32_t family, int32_t entry, int32_t field) {
  return entry_int(family_keyword_code[family], entry, field);
}

int32_t shell_field(int32_t entry, int32_t field) {
  return entry_int(shell_keyword_code, entry, field);
}

int64_t keyword_field_slot(int32_t command_code, int32_t entry, int32_t field) {
  // Entries and fields count from 1. With a width of 10, field 2 of entry 3 lies 2 x 10 + 1 = 21
  // past the start; the product is formed in 64 bits.
  return ip_ikey[command_code] +
         (static_cast<int64_t>(entry) - 1) * entry_width[command_code][db_kind_i] + field - 1;
}

int32_t record_node(int32_t command_code, int32_t entry, int32_t field, int32_t node_id) {
  const int32_t node = node_u2i(node_id, 0);
  if (node == 0) input_error_value(command_code, entry, 1, field, message_invalid_node, 1, node_id);
  return node;
}

void locate_keyword_record(int32_t entry, int32_t family, int32_t& user_id, int32_t& part_id,
                           int32_t* node_ids) {
  const int64_t record = keyword_field_slot(family_keyword_code[family], entry, 1);
  user_id = ia[record];
  part_id = ia[record + 1];
  for (int32_t k = 0; k < nodes_per_element[family]; ++k) node_ids[k] = ia[record + 2 + k];
  // Nodes 21 21 22 22 in places 5 to 8 give node 6 = 22. Only the caller's copy changes, not the
  // record.
  if (family == family_pril && node_ids[5] == node_ids[4] && ia[record + 2 + 6] != 0) node_ids[5] = ia[record + 2 + 6];
}

void store_keyword_record(int32_t entry, int32_t family, int32_t user_id, int32_t part_id,
                          const int32_t* node_ids) {
  const int64_t record = keyword_field_slot(family_keyword_code[family], entry, 1);
  ia[record] = user_id;
  ia[record + 1] = part_id;
  for (int32_t k = 0; k < nodes_per_element[family]; ++k) ia[record + 2 + k] = node_ids[k];
}
