// Count of the output sensors.
#pragma once

#include <cstdint>

inline int32_t n_sensors = 0;
