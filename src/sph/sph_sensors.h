// The SPH sensors and the particles' share of the part sums, both run when
// the part quantities are computed: the pressure sensors (mean pressure of
// the particles inside a geometry), the water-level sensors (highest
// particle along the gravity axis inside a geometry) and the flow sensors
// (mass that has passed behind a disc) write one row each to
// "sph_sensor_pressure.out", "sph_sensor_water_level.out" and
// "sph_sensor_flow.out"; the part sums add the mass, energies and momentum
// of the real particles to their parts' records.
#pragma once

#include <cstdint>
#include <string>

// Writes the row of every SPH sensor (nothing without particles).
void sph_sensors_output();

// Adds the particles to the part records (mass 10, internal energy 12,
// kinetic energy 13, momentum 15-17, elastic energy 24). Ghosts, inactive
// particles and particles of no model part are left out.
void sph_part_sums();

// Every pressure and water-level sensor names a geometry that exists (an
// input error at its second field otherwise).
void check_sph_sensor_geometries();

// The flow sensors of the deck up to the first ID 0; more than four stop
// the run ("No more than 4 SPH_FLOW_SENSORS allowed", exit code 1).
int32_t sph_flow_sensor_count();

// A sensor row: time (13 columns), sensor ID (10), value (13).
std::string sph_sensor_row(double time, int32_t id, double value);
