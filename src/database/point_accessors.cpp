/*
 * Computes parameter positions in ra and forwards the other requests to the history, volume and
 * topology routines. A temperature access takes two steps: element_temperature_position finds the
 * position for the element's material type, and ip_temperature or set_ip_temperature then takes it
 * as an argument.
 */
#include "database/point_accessors.h"

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/history_tables.h"
#include "database/work_arrays.h"
#include "database/element_topology.h"

double material_parameter(int32_t material, int32_t slot) {
  // With 100 values per material, slot 3 of material 2 lies at ip_mat_parm + 102.
  return ra[ip_mat_parm + int64_t{mat_parm_width} * (material - 1) + slot - 1];
}

int32_t element_temperature_position(int32_t element, int32_t family) {
  const int32_t type = element_material_type(element, family);
  // The range test keeps other types from indexing outside his_pos_temperature.
  return type >= 1 && type < history_table_size ? his_pos_temperature[type] : 0;
}

double ip_temperature(int32_t element, int32_t family, int32_t point, int32_t position) {
  double t = 0.0;
  element_ip_history_get(element, family, point, position, t);
  return t;
}

void set_ip_temperature(int32_t element, int32_t family, int32_t point, int32_t position, double value) {
  element_ip_history_set(element, family, point, position, value);
}

double ip_volume(int32_t element, int32_t family, int32_t point) { return IP_VOLUME(&element, &family, &point); }

double element_volume(int32_t element, int32_t family) { return ELEMENT_VOLUME(&element, &family); }

int32_t element_local_face_count(int32_t family) { return is_solid_family(family) ? family_face_count(family) : 0; }
