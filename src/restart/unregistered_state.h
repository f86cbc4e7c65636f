// Models whose run state the restart dump does not yet carry. A dump of such
// a model, or a run continued from one, would go on with lost state, so both
// stop instead with
//   " Error: restart dumps of models with <feature> are not available in this build"
// and exit code 1. An area leaves this list when its state is registered.
#pragma once

#include <string>

// The feature of the first area in use whose state is not in the dump, or
// an empty text when every area in use is carried. Reads the command counts
// and the registered switches, so it gives the same answer on the model
// being dumped and on the model a dump restores.
std::string unregistered_state_feature();

// Stops the run with the message above when unregistered_state_feature() is
// not empty.
void refuse_dump_of_unregistered_state();
