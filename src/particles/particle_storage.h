// The particle domain's part of the model set-up: checks the domain entry,
// runs the two budget passes with the segments sized between them, and
// places the particles.
#pragma once

// Phase 46 of the model set-up, for a deck with a *PARTICLE_DOMAIN entry.
void setup_particle_domain();
