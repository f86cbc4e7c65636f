// Stand-ins for the writers of later features that the history output step
// and the result output scheduler call: their call sites stay in place and
// a stand-in takes each call until its area lands. Rows of features that no
// deck of this build can have (rebar) have nothing to write.
#pragma once

#include <cstdint>

namespace stand_in {

void write_rebar_sensors();
void write_rebar_output();

}  // namespace stand_in
