#include "restart/state_files.h"

#include "state/setup_counts.h"
#include "restart/particle_state.h"
#include "restart/state_deck.h"
#include "state/run_control.h"

void write_state_files(int32_t cycle) {
  // The internal energies are on the host: this build runs no element
  // family on a GPU.
  write_state_deck(cycle);
  write_particle_state(cycle);
}
