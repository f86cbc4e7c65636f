/*
 * Takes an eroded element out of the run and lists it in a text file. report_eroded_element drives
 * the rest: the particle hook comes first, then the row of the list, then the step flags, and for
 * a solid element the failure flag and the detachment from the node-splitting tables. The state it
 * changes is global (the output unit, the flags and the integer work array), and the first call
 * with output enabled also opens the file and writes its header.
 */
#include "materials/eroded_elements.h"

#include <cstdio>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "materials/material_state.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

constexpr const char* header_lines[] = {
    "#",
    "# List of eroded elements",
    "#",
    "# Erosion codes:",
    "# 1 - small time step size                   ",
    "# 2 - large geometric strain                 ",
    "# 3 - large volumetric strain                ",
    "# 4 - material failure                       ",
    "# 5 - negative volume                        ",
    "# 6 - programmed deactivation                ",
    "# 7 - invalid stress component               ",
    "# 8 - large strain increment                 ",
    "#",
    "#------------|-----------|--------------|------|",
    "# element ID |  part ID  |     time     | code |",
    "#------------|-----------|--------------|------|",
};

// A number too wide for its column becomes asterisks, so the columns after it keep their place:
// 12345 in width 4 gives four asterisks.
std::string right_int(int32_t value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

// Faces per element of the solid families (tetrahedra, hexahedra, prisms).
constexpr int32_t faces_per_element[10] = {0, 4, 6, 4, 6, 4, 6, 5, 5, 5};

// The two faces of a split pair name each other in the neighbour table, so both entries are zeroed
// together; clearing one side alone would leave the partner linked to a face of the removed
// element.
void detach_from_split_data(int32_t e, int32_t f) {
  for (int32_t k = 1; k <= faces_per_element[f]; ++k) {
    const int32_t face = element_face(k, e, f);
    if (face < 1) continue;
    const int32_t partner = ia[ip_split_face_neigh + face - 1];
    if (partner != 0) {
      ia[ip_split_face_neigh + face - 1] = 0;
      ia[ip_split_face_neigh + partner - 1] = 0;
    }
  }
  int32_t nodes[max_element_nodes];
  ELEMENT_NODES(&e, &f, nodes);
  // Each node owns two consecutive words of this table and node numbers count from 1.
  for (int32_t k = 0; k < nodes_per_element[f]; ++k) {
    ia[ip_split_n2g + 2 * (nodes[k] - 1)] = 0;
    ia[ip_split_n2g + 2 * (nodes[k] - 1) + 1] = 0;
  }
}

}  // namespace

std::string eroded_element_row(int32_t element_id, int32_t part_id, double time, int32_t code) {
  return "  " + right_int(element_id, 8) + "    " + right_int(part_id, 8) + "    " +
         exponent_field(time, 13, 6) + right_int(code, 6);
}

void report_eroded_element(int32_t element, int32_t family, int32_t code) {
  if (perode_active == 1 && eroded_element_particle_hook != nullptr) eroded_element_particle_hook(element, family);
  if (output_enabled != 0) {
    OutputUnit& unit = output_units[eroded_elements_unit];
    if (unit.file == nullptr) {
      if (!open_output_unit(eroded_elements_unit, output_file_names.eroded_elements, "w")) {
        std::printf(" Error: cannot open %s\n", output_file_names.eroded_elements.c_str());
        std::fflush(stdout);
        exit_program(1);
      }
      for (const char* line : header_lines) std::fprintf(unit.file, "%s\n", line);
    }
    const int32_t part = element_part(element, family);
    // An element without a part is listed under part ID 0.
    const int32_t part_id = part > 0 ? part_i2u(part) : 0;
    std::fprintf(unit.file, "%s\n",
                 eroded_element_row(ELEMENT_I2U(&element, &family), part_id, sim_time, code).c_str());
    std::fflush(unit.file);
  }
  element_eroded_in_step = 1;
  surface_rebuild_state = 1;
  erosion_pending = 1;
  // The family test must stay ahead of the detachment, since faces_per_element ends at family 9.
  if (is_solid_family(family)) {
    element_fail_set(element, family, 1);
    if (n_split_groups != 0) detach_from_split_data(element, family);
  }
}
