/*
 * Rewrites the target family of elements in the element map, one command entry at a time. An entry
 * picks its elements through an element set or through a list of parts, which a geometry may
 * narrow. Both paths look each element up by user ID and derive the new family from the family it
 * was read with and the wanted order. That read family is left alone, so a later entry meeting the
 * same element replaces the earlier choice instead of building on it. After its conversion each
 * entry gets a block in the run report.
 */
#include "model/mesh/polynomial_order.h"

#include <cstdint>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/point_in_geometry.h"
#include "model/mesh/element_keywords.h"
#include "state/family_codes.h"
#include "state/set_counts.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "numerics/curves/record_text.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"

namespace {

// Characters read of an entry's title; the report prints the first 40 of them.
constexpr int32_t title_length = 80;

// Values of an entry's first field; another value is reported as an invalid entity type. With 100
// the entry's ID is not used and is reported as 0.
constexpr int32_t entity_element_set = 5, entity_part = 6, entity_part_set = 7, entity_all_parts = 100;

// Field positions of an entry (the fourth value of its error reports).
constexpr int32_t field_entity_type = 1, field_entity_id = 2, field_order = 3;

// The family of a keyword family's shape at the order; 0 for a keyword
// family that does not change (cubic elements).
int32_t requested_family(int32_t keyword_family, int32_t order) {
  // Shape and order alone fix the code. A tetq record (3) at order 1 gives 2 * 1 - 1 = 1, a hexl
  // record (2) at order 3 gives 6, and a pril record (7) at order 2 gives 8. The order is not
  // tested here; change_polynomial_order checks it for 1 to 3 first.
  switch (keyword_family) {
    case 1: case 3: return 2 * order - 1;              // tetl, tetq, tetc
    case 2: case 4: return 2 * order;                  // hexl, hexq, hexc
    case 7: case 8: return 6 + order;                  // pril, priq, pric
    default: return 0;
  }
}

// The element map record of an ID (one that no slot has gives 0).
int64_t u2i_entry(int32_t user_id) {
  const int64_t slot = element_slot(user_id);
  // Slot 0 has no record, so it is kept away from element_u2i_record; callers read the 0 as an
  // unknown element.
  return slot == 0 ? 0 : element_u2i_record(slot);
}

// Mean of the corner nodes of a keyword record, from ip_node_coord.
void record_corner_centroid(int32_t keyword_family, int32_t entry, double c[3]) {
  int32_t id = 0, part = 0, nodes[64] = {};
  locate_keyword_record(entry, keyword_family, id, part, nodes);
  // Prisms are picked out first because the parity rule fails for them: 7 is odd and would give 4
  // corners, 8 is even and would give 8. Of the remaining families 1 and 3 have four corners, 2
  // and 4 eight. Only these leading entries of the node list are averaged, so the higher-order
  // nodes have no weight.
  const int32_t corners = keyword_family == family_pril || keyword_family == family_priq ? 6 : (keyword_family % 2 == 1 ? 4 : 8);
  c[0] = c[1] = c[2] = 0.0;
  for (int32_t k = 0; k < corners; ++k) {
    const int32_t node = node_u2i(nodes[k], 0);
    if (node == 0) continue;
    // Three coordinates per node, node 1 first: the second coordinate of node 5 sits at offset 3 *
    // 4 + 1 = 13.
    for (int32_t d = 0; d < 3; ++d) c[d] += ra[ip_node_coord + 3 * int64_t{node - 1} + d];
  }
  for (int32_t d = 0; d < 3; ++d) c[d] /= corners;
}

// Sets the family of each member of an element set and returns the count reported as converted.
// Members are user element IDs, so every one goes through the element map.
int32_t convert_element_set(int32_t e, int32_t line, int32_t set_id, int32_t order) {
  int64_t first = 0, last = 0, block = 0;
  int32_t status = 0, id = set_id;
  set_entry_range(id, command_set_element, first, last, block, status, 0);
  // The lookup takes id by reference and leaves -1 in it for an unknown set, which is why a copy
  // of set_id is passed.
  if (id == -1) input_error(command_change_order, e, line, field_entity_id, message_invalid_element_set, 1);
  int32_t converted = 0;
  // A last position of 0 means there are no entries, and the loop body is then skipped.
  for (int64_t p = first; p <= last && last > 0; ++p) {
    const int32_t member = set_word(command_set_element, p);
    if (member == 0) continue;
    // The order of the two tests matters: the second reads the record, which exists only if the
    // first found a slot. A slot whose first field is 0 has no registered element and is an error
    // as well.
    if (u2i_entry(member) == 0 || ia[u2i_entry(member)] == 0) {
      input_error(command_change_order, e, line, field_entity_id, message_invalid_element, 1);
      continue;
    }
    // The second field of the record holds the family the element was read with, the third the one
    // it is to become. A result of 0 leaves the third field as it is.
    const int32_t family = requested_family(ia[u2i_entry(member) + 1], order);
    if (family != 0) ia[u2i_entry(member) + 2] = family;
    ++converted;
  }
  return converted;
}

// Goes through the keyword records of each part instead of the element map, because the records
// carry the user part ID and the corner nodes the geometry test needs. Returns the number of
// elements whose family was stored.
int32_t convert_parts(int32_t e, int32_t line, const std::vector<int32_t>& parts, int32_t order,
                      int32_t geometry_type, const double params[16]) {
  int32_t converted = 0;
  for (const int32_t part_id : parts) {
    set_error_context(command_change_order, e, line, field_entity_id);
    // The returned index is not used; the records below are matched by user part ID.
    if (parts.size() == 1) part_u2i(part_id, command_change_order);
    // Only linear and quadratic families are listed, so requested_family does not reach its
    // default of 0 and the result can be stored without a test.
    for (const int32_t keyword_family : {1, 2, 3, 4, 7, 8}) {
      for (int32_t j = 1; j <= entries_of(family_keyword_code[keyword_family]); ++j) {
        if (keyword_field(keyword_family, j, 2) != part_id) continue;
        // A geometry type of 0 means that the entry named no geometry, and the whole part is
        // converted.
        if (geometry_type != 0) {
          double c[3];
          record_corner_centroid(keyword_family, j, c);
          int32_t inside = 0;
          point_in_geometry(c, params, geometry_type, inside, 0.0);
          if (inside != 1) continue;
        }
        const int64_t record = u2i_entry(keyword_field(keyword_family, j, 1));
        if (record == 0) continue;
        ia[record + 2] = requested_family(keyword_family, order);
        ++converted;
      }
    }
  }
  return converted;
}

}  // namespace

void change_polynomial_order() {
  const int32_t entries = entries_of(command_change_order);
  for (int32_t e = 1; e <= entries; ++e) {
    int32_t has_title = 0;
    const std::string title =
        title_or_default(entry_text(command_change_order, e, 1, title_length), title_length, has_title);
    // A title takes up a line of its own, so the data line named in error reports moves from 1 to
    // 2.
    const int32_t line = 1 + has_title;
    const int32_t type = entry_int(command_change_order, e, 1);
    const int32_t id = entry_int(command_change_order, e, 2);
    const int32_t order = entry_int(command_change_order, e, 3);
    int32_t geometry_id = entry_int(command_change_order, e, 4);
    set_error_context(command_change_order, e, line, field_entity_type);
    int32_t geometry_type = 0;
    double params[16] = {};
    if (geometry_id != 0) {
      geometry_find(geometry_id, geometry_type, params, command_change_order);
      // Seed geometries are refused as a region for the centroid test.
      if (geometry_type == geometry_seed_node || geometry_type == geometry_seed_coordinate) {
        input_error(command_change_order, e, line, 1, message_invalid_geometry_type, 1);
      }
    }
    if (order < 1 || order > 3) input_error(command_change_order, e, line, field_order, message_invalid_order, 1);
    int32_t converted = 0;
    if (type == entity_element_set) {
      converted = convert_element_set(e, line, id, order);
    } else if (type == entity_part || type == entity_part_set || type == entity_all_parts) {
      std::vector<int32_t> parts;
      if (type == entity_part) {
        parts.push_back(id);
      } else {
        std::vector<int32_t> list(static_cast<size_t>(n_parts) + 1, 0);
        // The value -100 asks part_set_parts for all parts. The list has room for n_parts parts
        // and one more, and only its first count entries are used.
        int32_t count = 0, set_id = type == entity_all_parts ? -100 : id;
        part_set_parts(list, count, set_id, 0);
        if (set_id == -1) input_error(command_change_order, e, line, field_entity_id, message_invalid_part_set, 1);
        parts.assign(list.begin(), list.begin() + count);
      }
      converted = convert_parts(e, line, parts, order, geometry_type, params);
    } else {
      input_error(command_change_order, e, line, field_entity_type, message_invalid_entity_type, 1);
    }
    // The heading appears once, ahead of the first entry's block, so a run without this command
    // prints nothing.
    if (e == 1) {
      report_int("[ CHANGE POLYNOMIAL ORDER ]", 0, 27, 0);
      report_blank_line();
    }
    report_text(label_text("TITLE"), title.substr(0, 40), label_width);
    report_text(label_text("Entity type"), entity_type_name(type), label_width);
    report_int(label_text("Entity ID"), type == entity_all_parts ? 0 : id, label_width, 10);
    report_int(label_text("Polynomial order"), order, label_width, 10);
    // Read from the entry again, since geometry_id was handed to geometry_find as a variable.
    report_int(label_text("Geometry ID"), entry_int(command_change_order, e, 4), label_width, 10);
    report_int(label_text("Converted elements"), converted, label_width, 10);
    report_blank_line();
  }
}
