#include "output/node_element_history.h"

#include <algorithm>
#include <cstdio>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "model/sets/output_lists.h"
#include "report/exponent_field.h"
#include "report/output_units.h"
#include "report/text_fields.h"
#include "state/physics_counts.h"
#include "state/run_control.h"

namespace {

constexpr int32_t node_unit = 104;
constexpr int32_t element_unit = 105;
// Doubles per output node in ip_output_rnode; words 1 to 3 hold its force.
constexpr int32_t output_node_record = 10;

// A ten-digit ID fills its column; a blank keeps it apart from the time.
std::string id_field(int64_t value) {
  const std::string text = pad_left(integer_text(value, 10), 10);
  return text[0] == ' ' ? text : " " + text;
}
std::string real_field(double value) { return exponent_field(value, 13, 5); }

}  // namespace

bool output_node_forces_recorded() {
  return db_segment_room("ip_output_rnode", db_kind_r) >= output_node_record * int64_t{output_node_count};
}

std::string node_history_row(int32_t i, bool forces) {
  const int32_t n = ia[ip_output_inode + i - 1];
  const int64_t at = 3 * static_cast<int64_t>(n - 1);
  std::string row = exponent_field(sim_time, 13, 6) + id_field(node_i2u(n));
  for (int k = 0; k < 3; ++k) row += real_field(ra[ip_node_coord + at + k]);
  for (int k = 0; k < 3; ++k) row += real_field(ra[ip_node_coord + at + k] - ra[ip_node_ini_coord + at + k]);
  for (int k = 0; k < 3; ++k) row += real_field(ra[ip_node_velo + at + k]);
  for (int k = 0; k < 3; ++k) row += real_field(ra[ip_node_acc + at + k]);
  // The nodal force that the acceleration phase records for the node.
  for (int k = 0; k < 3; ++k)
    row += real_field(forces ? ra[ip_output_rnode + output_node_record * int64_t{i - 1} + k] : 0.0);
  // The impulse intensity that particle or SPH loads have left at the node.
  row += real_field(particle_coupling_mode != 0 ? sa[ip_node_impulse + n - 1] : 0.0);
  return row;
}

std::string element_history_row(int32_t e, int32_t f, int32_t p) {
  const int32_t points = points_per_element[f];
  const int64_t at = 6 * (static_cast<int64_t>(e - 1) * points + (p - 1));
  std::string row = exponent_field(sim_time, 13, 6) + id_field(ELEMENT_I2U(&e, &f)) + id_field(p);
  for (int k = 0; k < 6; ++k) row += real_field(ra[*family_segments[f].stress + at + k]);
  for (int k = 0; k < 6; ++k) row += real_field(ra[*family_segments[f].strain + at + k]);
  row += real_field(IP_VOLUME(&e, &f, &p));
  // The point's effective plastic strain from its material's own history
  // position: 0 for a material that keeps none.
  row += real_field(element_ip_plastic_strain(e, f, p));
  row += real_field(std::min(element_ip_damage_get(e, f, p), 1.0));
  return row;
}

void write_node_history() {
  std::FILE* file = output_units[node_unit].file;
  if (file == nullptr || output_node_count <= 0) return;
  const bool forces = output_node_forces_recorded();
  for (int32_t i = 1; i <= output_node_count; ++i) write_output_line(file, node_history_row(i, forces));
}

void write_element_history() {
  std::FILE* file = output_units[element_unit].file;
  if (file == nullptr || output_element_count <= 0) return;
  for (int32_t i = 1; i <= output_element_count; ++i) {
    const int32_t e = ia[ip_output_element + 2 * static_cast<int64_t>(i - 1)];
    const int32_t f = ia[ip_output_element + 2 * static_cast<int64_t>(i - 1) + 1];
    if (!is_solid_family(f)) continue;
    for (int32_t p = 1; p <= points_per_element[f]; ++p) write_output_line(file, element_history_row(e, f, p));
  }
}
