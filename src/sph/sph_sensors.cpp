/*
 * Reduces the particle arrays to one number per sensor card, and separately adds the particles'
 * mass, energies and momentum to the part records. Pressure and water level are computed afresh on
 * each call from the particles inside a geometry. Flow keeps state between calls: a flag per
 * particle and sensor in ip_sph_flow and a running mass per sensor in sph_flow_mass.
 */
#include "sph/sph_sensors.h"

#include <cmath>
#include <cstdio>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/vector_routines.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/point_in_geometry.h"
#include "model/parts/part_tables.h"
#include "model/setup_support.h"
#include "report/exponent_field.h"
#include "report/input_errors.h"
#include "report/output_units.h"
#include "sph/sph_stops.h"
#include "state/run_control.h"
#include "state/sph_counts.h"

namespace {

constexpr int32_t unit_pressure = 115;
constexpr int32_t unit_water_level = 116;
constexpr int32_t unit_flow = 127;

// Sensors of a code: its stored cards up to the first ID 0.
int32_t sensor_count(int32_t code) {
  int32_t n = 0;
  while (n < entries_of(code) && entry_int(code, n + 1, 1) != 0) ++n;
  return n;
}

// A unit without an open file drops the row silently; the sensor is still evaluated, which matters
// for the flow sensors because their flags and masses must go on.
void write_row(int32_t unit, int32_t id, double value) {
  std::FILE* file = output_units[unit].file;
  if (file != nullptr) write_output_line(file, sph_sensor_row(sim_time, id, value));
}

// Four floats per particle, k from 0; the index is widened first so that 4 * k is a 64-bit
// product.
const float* position(int32_t k) { return sa + ip_sph_coord + 4 * int64_t{k}; }

struct Geometry {
  int32_t type = 0;
  double params[16] = {};
};

// The ID goes in through a local copy because geometry_find writes its result over it.
Geometry find_geometry(int32_t code, int32_t e) {
  Geometry g;
  int32_t id = entry_int(code, e, 2);
  geometry_find(id, g.type, g.params, code);
  return g;
}

bool inside(const Geometry& g, int32_t k) {
  const float* x = position(k);
  const double p[3] = {x[0], x[1], x[2]};
  int32_t in = 0;
  point_in_geometry(p, g.params, g.type, in, 0.0);
  return in == 1;
}

// Mean pressure of every particle inside the geometry (0 for none).
void pressure_sensors() {
  const int32_t n = n_sph_particles;
  for (int32_t e = 1; e <= sensor_count(command_sph_sensor_pressure); ++e) {
    const Geometry g = find_geometry(command_sph_sensor_pressure, e);
    float sum = 0.0f;
    int32_t count = 0;
    for (int32_t k = 0; k < n; ++k) {
      if (!inside(g, k)) continue;
      sum += sa[ip_sph_pres + k];
      ++count;
    }
    const float value = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    write_row(unit_pressure, entry_int(command_sph_sensor_pressure, e, 1), value);
  }
}

// Highest coordinate along the gravity axis (z without gravity) of the
// particles inside the geometry, never below 0.
void water_level_sensors() {
  const int32_t n = n_sph_particles;
  // sph_gravity_axis counts from 1, so 2 gives index 1 (y); a value outside 1 to 3 falls back to
  // index 2.
  const int32_t axis = sph_gravity_axis >= 1 && sph_gravity_axis <= 3 ? sph_gravity_axis - 1 : 2;
  for (int32_t e = 1; e <= sensor_count(command_sph_sensor_water_level); ++e) {
    const Geometry g = find_geometry(command_sph_sensor_water_level, e);
    float level = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
      if (!inside(g, k)) continue;
      const float z = position(k)[axis];
      if (static_cast<double>(z) > static_cast<double>(level)) level = z;
    }
    write_row(unit_water_level, entry_int(command_sph_sensor_water_level, e, 1), level);
  }
}

// Mass of the active particles that have passed behind the disc, each
// counted once; at time 0 the sum restarts from 0 (particles that start
// behind the disc are flagged and never counted).
void flow_sensors() {
  const int32_t n = n_sph_particles;
  const int32_t sensors = sph_flow_sensor_count();
  for (int32_t s = 1; s <= sensors; ++s) {
    float c[3], r = static_cast<float>(entry_real(command_sph_sensor_flow, s, 4));
    double normal[3];
    for (int a = 0; a < 3; ++a) {
      c[a] = static_cast<float>(entry_real(command_sph_sensor_flow, s, 1 + a));
      normal[a] = static_cast<float>(entry_real(command_sph_sensor_flow, s, 5 + a));
    }
    double length = 0.0;
    normalize3(normal, length);
    const double nn = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
    double& mass = sph_flow_mass[s - 1];
    for (int32_t k = 0; k < n; ++k) {
      // Four flags per particle, one per sensor. A fifth sensor would land on the first flag of
      // the next particle, which is why sph_flow_sensor_count stops the run above the limit.
      int32_t& flag = ia[ip_sph_flow + 4 * int64_t{k} + s - 1];
      // A normal of zero length gives no direction to measure along; skipping here also keeps nn
      // out of the division below.
      if (flag != 0 || ia[ip_sph_fail + k] != 0 || nn == 0.0) continue;
      const float* x = position(k);
      const double d[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
      // The particle is projected onto the disc's plane. With c at the origin, normal (0, 0, 1), r
      // = 0.5 and x = (0.3, 0, -0.2), t is 0.2, the foot is (0.3, 0, 0), the radial distance 0.3
      // and behind -0.2, so the particle is counted.
      const double t = -(normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]) / nn;
      double foot[3], behind = 0.0, radial = 0.0;
      for (int a = 0; a < 3; ++a) {
        foot[a] = x[a] + t * normal[a];
        radial += (foot[a] - c[a]) * (foot[a] - c[a]);
        behind += (x[a] - foot[a]) * normal[a];
      }
      if (std::sqrt(radial) < r && behind < 0.0) {
        flag = 1;
        // The fourth component of the velocity row is the particle's mass.
        mass += sa[ip_sph_velo + 4 * int64_t{k} + 3];
      }
    }
    // Has to follow the particle loop: cleared before it, the total would keep the mass that
    // starts behind the disc.
    if (sim_time == 0.0) mass = 0.0;
    write_row(unit_flow, entry_int(command_sph_sensor_flow, s, 1), mass);
  }
}

// Part and slot both count from 1; the reference lets callers add in place.
double& part_slot(int32_t part, int32_t k) {
  return ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + k - 1];
}

}  // namespace

std::string sph_sensor_row(double time, int32_t id, double value) {
  char middle[16];
  // Sixteen bytes hold the longest 32-bit integer, 11 characters with its sign, and the
  // terminator.
  std::snprintf(middle, sizeof middle, "%10d", id);
  return exponent_field(time, 13, 5) + middle + exponent_field(value, 13, 5);
}

void check_sph_sensor_geometries() {
  for (const int32_t code : {command_sph_sensor_pressure, command_sph_sensor_water_level})
    for (int32_t e = 1; e <= sensor_count(code); ++e) {
      // The search turns id negative when it finds nothing, so the message reads the ID from the
      // card again.
      int32_t id = entry_int(code, e, 2), type = 0;
      double params[16];
      geometry_find(id, type, params, 0);
      if (id < 0) input_error_value(code, e, 1, 2, message_invalid_geometry, 1, entry_int(code, e, 2));
    }
}

int32_t sph_flow_sensor_count() {
  const int32_t n = sensor_count(command_sph_sensor_flow);
  if (n > sph_flow_sensor_limit) sph_stop("No more than 4 SPH_FLOW_SENSORS allowed", command_sph_sensor_flow);
  return n;
}

void sph_sensors_output() {
  if (n_sph_particles == 0) return;
  if (entries_of(command_sph_sensor_pressure) > 0) pressure_sensors();
  if (entries_of(command_sph_sensor_water_level) > 0) water_level_sensors();
  if (entries_of(command_sph_sensor_flow) > 0) flow_sensors();
}

// Internal energy is reset here for each part that owns a particle, even if all its particles are
// then skipped. Mass, kinetic energy and momentum are added to what the record already holds, so
// their starting values are up to the caller.
void sph_part_sums() {
  const int32_t n = n_sph_particles;
  const int32_t* part = ia + ip_sph_part;
  const auto counted = [](int32_t p) { return p >= 1 && p <= n_parts; };
  for (int32_t k = 0; k < n; ++k)
    if (counted(part[k])) part_slot(part[k], part_slot_internal_energy) = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t p = part[k], state = ia[ip_sph_fail + k];
    // States 1 and 3 are left out, while a particle in state 2 still counts.
    if (!counted(p) || ia[ip_sph_ghost + k] >= 1 || state == 1 || state == 3) continue;
    const float* v = sa + ip_sph_velo + 4 * int64_t{k};
    const float m = v[3];
    part_slot(p, part_slot_mass) += m;
    part_slot(p, part_slot_internal_energy) += sa[ip_sph_eint + k] * m;
    // A particle with m = 2 and v = (3, 0, 4) adds 25 here and (6, 0, 8) to the momentum.
    part_slot(p, part_slot_kinetic_energy) += 0.5f * m * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int a = 0; a < 3; ++a) part_slot(p, part_slot_momentum + a) += m * v[a];
    // Copies the running sum, so both slots agree after the part's last particle.
    part_slot(p, part_slot_elastic_energy) = part_slot(p, part_slot_internal_energy);
  }
}
