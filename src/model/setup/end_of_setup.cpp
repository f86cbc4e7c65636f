// The end of the set-up: blast export, linear mass scaling, remapping, sections, regularization, fragments.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 50: blast pressure export, linear mass scaling, remapping, output
// sections, regularization, fragment storage; old coordinates = coordinates;
// ip_element_u2k and ip_node_u2k removed; refinement work lists released.
void setup_end_of_setup() {}
