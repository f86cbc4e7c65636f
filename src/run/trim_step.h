// The mesh trimming phase of the step, between the stress update and the
// internal forces: runs trim_mesh (timer 14, "geometry functions") with the
// services of the element, material and surface areas, when the model has
// trim lines.
#pragma once

void trim_mesh_step();
