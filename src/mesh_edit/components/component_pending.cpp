// Generators not built yet: the set-up stops before component generation
// when a deck holds one of their entries (unavailable_features.cpp), so
// these are never reached.
#include "mesh_edit/components/component_support.h"

void component_bolt(const ComponentEntry&) {}
