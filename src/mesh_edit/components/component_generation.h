// Meshed components: every *COMPONENT_BOX, _BOX_IRREGULAR, _CYLINDER, _PIPE,
// _BOLT and _SPHERE entry (command code 92, deck order) becomes ordinary
// *NODE, *ELEMENT_SOLID and *ELEMENT_LPRISM entries appended after those of
// the deck, so that the rest of the set-up cannot tell generated mesh from
// hand-written mesh.
//
// Two passes: pass 1 checks, echoes "[ COMPONENT DEFINITIONS ]" and counts;
// the caller makes room for exactly those counts; pass 2 repeats the same
// construction and appends the rows. Both passes number identically: node
// IDs run on above the largest *NODE ID, element IDs above max_element_uid,
// hexahedra and prisms in one sequence. A cylinder without divisions adds a
// truncated-cone record (cone_records.h) in pass 1 instead of mesh.
#pragma once

#include <cstdint>
#include <vector>

struct ComponentCounts {
  int64_t nodes = 0;
  int64_t solids = 0;
  int64_t prisms = 0;
};

// One pass (1 or 2) over all component entries; the counts of what the
// pass adds. Pass 2 appends its rows to the command records; the caller
// then raises the command counts.
ComponentCounts generate_components(int32_t pass);

// A cylinder entry without divisions: an exact truncated cone that the
// set-up records (cone_record_add) after pass 1. card holds x0, y0, z0, x1,
// y1, z1, radius 1, radius 2; o and a1..a3 the entry's coordinate system.
struct ConeRequest {
  double card[8];
  double o[3], a1[3], a2[3], a3[3];
  int32_t part;
};

// The component entry that generated an element: its entry number (1-based,
// 0 when no component made the element) and its kind (the component
// family's subtype). Known after pass 2.
struct ComponentOrigin {
  int32_t entry = 0;
  int32_t kind = 0;
};
ComponentOrigin component_origin_of_element(int32_t element_uid);

// The cone records that the last pass 1 asked for, in entry order.
const std::vector<ConeRequest>& component_cone_requests();
