// Mass scaling, forming, particles, joints, body loads, connectors and heat.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 44: selective mass scaling storage, mass-scaling clusters, mass boost, springback.
void setup_mass_scaling() { setup_progress(90, ""); }
// Phase 45: trim lines, rigid-body damping, rigid constraints, forming arrays,
// geometry-free flags.
void setup_forming() {}
// Phase 46: particle erosion, powder burn, particle domains.
void setup_particles() { setup_progress(95, ""); }
// Phase 47: joints, wrap-up flag, gravity, centrifugal loads, damping.
void setup_joints_and_body_loads() {}
// Phase 48: SPR connectors, heat flux, bolts, preload, thermal body loads,
// element activation, added mass, exterior surface, rebar coupling and
// contact, glue lines and surfaces, spot welds.
void setup_connectors_and_heat() {}
