// Heat across *CONTACT_LEGACY interfaces that have a thermal function: each
// slave node in contact exchanges heat between the faces around it (slave
// side) and a stencil of faces around its point on the tracked master face
// (master side), with a conductance from the interface's thermal function
// of the contact pressure. Part of the thermal contact phase; main thread
// only, after the contact threads have been joined.
#pragma once

// Clears the per-face increments and ip_face_shield, sweeps the interfaces
// and raises each face's points by its increment, with the heat to the
// parts' thermal energy.
void legacy_contact_heat();
