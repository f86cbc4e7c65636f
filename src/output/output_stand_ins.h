// Stand-ins for the writers of later features that the history output step
// and the result output scheduler call: their call sites stay in place and
// a stand-in takes each call until its area lands. Rows of features that no
// deck of this build can have (contact, rebar) have
// nothing to write; a restart dump or state file that falls due stops the run
// as not available (tests that drive the time loop through its observer
// are let through).
#pragma once

#include <cstdint>

namespace stand_in {

void write_contact_history();
void write_rebar_sensors();
void write_rebar_output();
void write_database_dump(int32_t cycle);
void write_state_files(int32_t cycle);

}  // namespace stand_in
