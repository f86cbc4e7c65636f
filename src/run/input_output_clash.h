// Output files of a run that would overwrite its own input decks.
#pragma once

#include <string>
#include <vector>

// Stops the run (exit code 1, a console message naming the file) when an
// output file of the run is one of the given input files. Called after the
// output file names are set and before any output file is opened or deleted,
// so that the deck is never truncated.
void refuse_output_over_input(const std::vector<std::string>& inputs);
