// The command line of the solver. Arguments are handled in their order, each
// matched on its leading characters against the options ("--version" and
// "-v" only as whole arguments); an argument that matches none is an error:
// its name and the usage text, exit code 1.
// Options act as they are met: "--version" ends the run after the options
// before it have taken effect.
#pragma once

#include <string>
#include <vector>

#include "state/command_line.h"

// Sets the run's options from the arguments (program name excluded).
void read_command_line(const std::vector<std::string>& arguments);
