// Geometry objects: named regions of space (box, sphere, pipe, EFP, seed
// node, part surface, specimen, seed coordinate, plane, combination) that
// commands name by ID instead of listing nodes, faces or elements.
//
// All *GEOMETRY_ keywords store their entries under command 54 in input
// order, so the objects share one ID space. Entry e holds four integers (ID,
// coordinate system ID, type, transform entry), 21 reals (5 of card 1 that
// no geometry routine reads, then the 16 stored parameters of cards 2 and 3)
// and an 80-character title. The number of objects is geometry_count
// (numerics/curves/surface_builtins.h), set by the model set-up.
//
// geometry_find hands out the parameter block every test, selection and
// bound works on: 16 doubles, value k at params[k - 1], value 16 the index
// of the object's coordinate system (0 global; a part object keeps its own
// stored parameter 16 there).
#pragma once

#include <cstdint>
#include <string_view>

#include "database/command_codes.h"

inline constexpr int32_t geometry_entry_ints = 4;
inline constexpr int32_t geometry_entry_reals = 21;
inline constexpr int32_t geometry_title_width = 80;
inline constexpr int32_t geometry_parameter_count = 16;

enum GeometryType : int32_t {
  geometry_box = 1,
  geometry_sphere = 2,
  geometry_pipe = 3,
  geometry_efp = 4,
  geometry_seed_node = 5,
  geometry_part = 6,
  geometry_specimen = 7,
  geometry_seed_coordinate = 8,
  geometry_plane = 9,
  geometry_combination = 10,
};

// Errors about one object name its keyword by this code (3001 *GEOMETRY_BOX
// ... 3010 *GEOMETRY_COMBINE).
inline constexpr int32_t geometry_error_code(int32_t type) { return 3000 + type; }

// True for the two types that select surface regions, not volumes.
inline constexpr bool is_seed_geometry(int32_t type) {
  return type == geometry_seed_node || type == geometry_seed_coordinate;
}

// Record access of entry e (1-based).
int32_t geometry_entry_int(int32_t entry, int32_t k);  // k = 1..4
double& geometry_stored_parameter(int32_t entry, int32_t k);  // k = 1..16
std::string_view geometry_title(int32_t entry);

// Looks the ID up among all entries and returns the type and the parameter
// block. Checks on the way (all fatal): an unknown coordinate system, a
// seed node that does not exist or is internal, any later entry with the
// same ID. An ID that names nothing: with command_code 0 the ID becomes -1,
// type and parameters 0; otherwise " Invalid geometry ID" under
// command_code (the caller's error context). entry (when not null) receives
// the entry position, 0 when none.
void geometry_find(int32_t& geometry_id, int32_t& type, double params[16], int32_t command_code,
                   int32_t* entry = nullptr);

// Clears the current-step value (value 2) of every object's ip_geo_rdata
// record; the time loop calls it once per step.
void geometry_reset_step();

// Position (1-based, input order) of the coordinate system with the user
// ID, the last one when several carry it; 0 when none.
int32_t coordinate_system_position(int32_t user_id);
