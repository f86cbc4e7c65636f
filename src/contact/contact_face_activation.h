// Which *CONTACT faces take part in contact in this step, decided at the
// start of every step's contact update (main thread).
//
// A face is switched off (active 0, contact mass 0) when its parent face has
// left the exterior surface, or when all three corners are merged nodes and
// no definition admits merged faces. A face of a definition with an
// on-the-fly geometry is switched on (1) or out (-1) by whether its centre
// lies inside that geometry, tested in the first step and then every 101st.
// A face without contact mass is activated: it gets 0.1 times the mass of its
// owner element, and the contact topology counts as changed, which forces a
// rebuild of the candidate lists in the same step.
//
// Orientation: a face whose parent face is to be used reversed
// (ip_face_ext -1) has its corners (and their parent-face coordinates) in
// reversed order while active; the order is set absolutely from a per-face
// flag, so that activating a face a second time never turns it back.
#pragma once

#include <cstdint>
#include <vector>

// Per contact face, 1 while its corners stand in reversed order (index
// face - 1); sized by the first activation call of a run.
inline std::vector<int8_t> contact_face_reversed;

void update_contact_face_activity();
