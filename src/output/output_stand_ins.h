// Stand-ins for the writers of later features that the history output step
// and the result output scheduler call: their call sites stay in place and
// a stand-in takes each call until its area lands. Rows of features that no
// deck of this build can have (sensors, rebar, user curves) have
// nothing to write.
#pragma once

#include <cstdint>

namespace stand_in {

void update_output_sensors(int32_t write_rows);
void write_rebar_sensors();
void write_rebar_output();
void write_user_curve_rows();

}  // namespace stand_in
