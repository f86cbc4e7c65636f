// The per-step *CONTACT update of the main thread when the contact search
// runs on a device (contact_step_gpu): the host keeps the face pressures,
// face activation, the face node buffers, the contact time-step bound at
// time 0 and the search margin, and hands the point positions, normals and
// the candidate search to the device contact component through the GPU
// entries (prepare, polygon upload inside face activation, search). The
// search thread of the step waits for the device's results
// (gpu_contact_sync) before it reads them.
#pragma once

// The velocity clamp of the nodal velocity update, 0 for none: a node
// faster than it widens the device's travel bound no further.
inline double max_nodal_velocity = 0.0;

void contact_step_gpu();

// The area of every contact face on the exterior from its corners
// (ip_csup_area), for the search sizes of a rebuild.
void contact_face_areas();

// Largest nodal speed over the nodes that are not free and lie on the
// exterior surface, clamped by max_nodal_velocity when that is set.
double contact_largest_speed();
