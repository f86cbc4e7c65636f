// Face loads of the step: every face-load record (pressure, shear,
// pre-stressed bolt and air-blast faces) integrated over its face in the
// current configuration into consistent nodal forces, with the per-entry
// force, area and work of the pressure entries and the rows of
// "load_pressure.out".
//
// Record layout (ip_load_iface / ip_load_rface, ten values each):
//   integers 1 face, 2 curve (0 for air blast), 3 direction mode (0 normal,
//   -1 shear, > 0 the face whose normal gives the direction), 4 merged-node
//   switch, 5-7 shear reference-velocity curves, 8 output row (0 none),
//   9 pre-stressed bolt pair (0 none; its bolt end faces come first, then
//   its nut or hole faces, which carry exactly the opposite of what the end
//   faces carry);
//   reals 1 scale, 2 start time (air blast: path length), 3 end time (air
//   blast: angle of incidence), 5 published face value, 7 air-blast end
//   time, 8 charge mass, 9 air-blast time shift.
#pragma once

#include <cstdint>

// Time-history unit of "load_pressure.out" and its output table entry.
inline constexpr int32_t load_pressure_unit = 134;
inline constexpr int32_t load_pressure_table_entry = 58;

// Integration points of the face rules: six on a triangle (area coordinates
// and weight), sixteen on a quadrilateral (xi, eta and weight).
struct FacePoint {
  double local[3];
  double weight;
};
int32_t face_load_points(int32_t face_type, const FacePoint*& points);

void apply_face_loads();

// The rows of "load_pressure.out", one per *LOAD_PRESSURE entry.
void write_pressure_rows();
