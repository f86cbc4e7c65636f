// What the expression language asks of the areas above it: node selection
// by geometry object, part and part set (model), sensor values and the
// hardening fit's specimen (output). The main program points these at the
// areas that provide them (run/layer_services.h) before anything is read.
#pragma once

#include <cstdint>
#include <span>

struct ExpressionServices {
  // Flags the nodes of a geometry object (model/geometry/geometry_selection.h).
  void (*geometry_select_nodes)(int32_t& geometry_id, std::span<int32_t> node_flags,
                                int32_t command_code) = nullptr;
  // Flags the nodes of a part, by user part ID (model/parts/node_marking.h).
  void (*mark_part_nodes)(int32_t part_id, std::span<int32_t> node_flags) = nullptr;
  // The user IDs of the parts of a part set (model/sets/set_records.h).
  void (*part_set_parts)(std::span<int32_t> list, int32_t& count, int32_t& set_id,
                         int32_t command_code) = nullptr;
  // Temperature or plastic strain of a sensor (output/output_sensors.h).
  double (*output_sensor_value)(int32_t key, int32_t by_id) = nullptr;
  // The specimen's flow stress at a plastic strain, the strain itself
  // without a specimen (output/hardening_fit.h).
  double (*specimen_value)(double x) = nullptr;
};

// Null entries answer as an empty model would: nothing selected, no sensor
// (0), no specimen (the argument unchanged).
inline ExpressionServices expression_services;
