/*
 * Points the hooks that lower layers call through at routines of higher layers, by plain
 * assignment, so each hook must be set here before its first use.
 */
#include "run/layer_services.h"

#include "database/identifier_maps.h"
#include "elements/ip_tables.h"
#include "maths/ip_volume_scales.h"
#include "model/geometry/geometry_selection.h"
#include "model/parts/node_marking.h"
#include "model/sets/set_records.h"
#include "numerics/expression/expression_services.h"
#include "output/hardening_fit.h"
#include "output/output_sensors.h"
#include "report/input_errors.h"

void install_layer_services() {
  absent_id_reporter = report_absent_id;
  ip_family_tables_filler = fill_family_ip_tables;
  expression_services.geometry_select_nodes = geometry_select_nodes;
  expression_services.mark_part_nodes = mark_part_nodes;
  expression_services.part_set_parts = part_set_parts;
  expression_services.output_sensor_value = output_sensor_value;
  // Unlike the other expression services, this one is bound to a routine of a different name.
  expression_services.specimen_value = specimen_value_or_strain;
}
