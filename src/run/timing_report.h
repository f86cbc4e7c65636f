// The timing report: the wall time of the run phase by phase, and the mass
// the run added and eroded. Printed at the end of the run and on the
// command "c", to the screen and, with output on, to the run report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/timing_gates.h"

void print_timing_information();

// The lines of the report (without the leading empty line), from the timer
// totals, the counts and the masses given.
std::vector<std::string> timing_report_lines(double added_mass, double total_mass, double eroded_mass);

// The 40-character text of a mass: the value in 10 columns, then from
// column 14 its percentage of total_mass in parentheses.
void mass_with_percentage(const double& mass, const double& total_mass, std::string& text);

// "    4000.500   (1h:6m:40s)": the total time in 10 columns with 3
// decimals and in hours, minutes and seconds.
std::string total_time_text(float seconds);

// A value in F10.3: right-aligned in 10 columns, asterisks when it does not fit.
std::string fixed_field(double value, int width, int decimals);
