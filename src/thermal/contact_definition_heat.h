// Heat across the faces of *CONTACT definitions that name a thermal
// function: every contact face with contact points inside an opposing
// contact face exchanges heat with each of those faces, with a conductance
// from the definition's thermal function of the contact pressure (penalty
// stiffness times the face's mean penetration). Part of the thermal contact
// phase; main thread only, after the contact threads have been joined.
#pragma once

#include <cstdint>

// Clears the per-face increments and ip_face_shield when any definition has
// a thermal function, sweeps the contact faces and spreads each face's
// increment over its points, with the heat to the parts' thermal energy.
void contact_definition_heat();

