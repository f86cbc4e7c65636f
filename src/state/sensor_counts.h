// Count of the output sensors and the words of their records, which the
// sensor set-up writes and the sensor, particle and rebar rows, expressions
// and state decks read.
#pragma once

#include <cstdint>

// Writer: the output set-up phase; the restart reader.
inline int32_t n_sensors = 0;

// Sensor kinds (integer word kind of the record).
inline constexpr int32_t sensor_kind_element = 1;
inline constexpr int32_t sensor_kind_particle = 2;
inline constexpr int32_t sensor_kind_rebar = 3;
inline constexpr int32_t sensor_kind_sph = 4;

// Records, one per sensor in input order: ip_sensor_idata, ip_sensor_rdata
// and ip_sensor_title.
inline constexpr int32_t sensor_idata_width = 20;
inline constexpr int32_t sensor_rdata_width = 50;
inline constexpr int32_t sensor_title_width = 80;

// Words of a sensor's integer record (1-based).
namespace sensor_iword {
inline constexpr int32_t id = 1;
inline constexpr int32_t node = 2;     // nearest node
inline constexpr int32_t element = 3;  // rebar sensor: its rebar node; SPH sensor: its particle
inline constexpr int32_t family = 4;   // family code; rebar sensor: its truss
inline constexpr int32_t point = 5;    // nearest integration point
inline constexpr int32_t csys = 6;     // coordinate-system index
inline constexpr int32_t displacement_output = 7;  // 1: displacements along the sensor axes
inline constexpr int32_t face = 8;                 // exterior face the point lies on
inline constexpr int32_t follow = 19;              // particle sensor: the follow flag
inline constexpr int32_t kind = 20;
}  // namespace sensor_iword

// Words of a sensor's real record; vectors take three words (x, y, z).
namespace sensor_rword {
inline constexpr int32_t point = 1;  // global point as placed
inline constexpr int32_t radius = 4;
inline constexpr int32_t reference = 5;  // reference position
inline constexpr int32_t temperature = 9;
inline constexpr int32_t local = 10;  // 10..13, local coordinates in the element
inline constexpr int32_t acceleration = 21;
inline constexpr int32_t velocity = 24;
inline constexpr int32_t displacement = 27;
inline constexpr int32_t axes_position = 30;      // position in the sensor axes
inline constexpr int32_t previous_position = 33;  // word 30 of the previous step
inline constexpr int32_t position = 36;           // global position
inline constexpr int32_t plastic_strain = 39;
inline constexpr int32_t stress = 40;  // 40..45, in global axes
}  // namespace sensor_rword
