// Output sensors (*OUTPUT_SENSOR): measuring points placed in the model at
// set-up and read every step.
//
// A sensor whose second field is a part ID is tied to one element of that
// part (local coordinates of the point, nearest node, nearest integration
// point); every step its position, displacement, velocity and acceleration
// are interpolated from the element's nodes and its stress, strain, damage
// and temperature read at the integration point, and at history output
// times a row goes to "sensor.out". A second field of -8 ties the sensor to
// the nearest rebar truss, whose rows the rebar output writes.
//
// Records, one per sensor in input order: ip_sensor_idata, ip_sensor_rdata
// (their words named in state/sensor_counts.h) and ip_sensor_title.
#pragma once

#include <cstdint>
#include <string>

#include "state/sensor_counts.h"  // kinds, record widths and words

// Sensors by kind, set by init_output_sensors.
inline int32_t n_element_sensors = 0;
inline int32_t n_particle_sensors = 0;
inline int32_t n_rebar_sensors = 0;
inline int32_t n_sph_sensors = 0;

// Set-up: places every sensor of the *OUTPUT_SENSOR entries into the sized
// records, opens the sensor files with their title blocks and writes the
// "[ OUTPUT SENSOR ]" section of the run report. Bad input stops the run as
// an input error of the entry.
void init_output_sensors();

// Every step: updates the element sensors; with write_rows 1 writes their
// rows to "sensor.out" when history output is due.
void update_output_sensors(int32_t write_rows);

// The row of element sensor i (1-based) as "sensor.out" holds it, from its
// current record.
std::string sensor_row(int32_t i);

// Temperature (record real 9) and effective plastic strain (real 39) of the
// sensor with ID key (by_id not 0; first match in input order) or index key
// (by_id 0); 0 when there is no such sensor.
double output_sensor_value(int32_t key, int32_t by_id);
double output_sensor_plastic_strain(int32_t key, int32_t by_id);
