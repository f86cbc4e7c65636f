// Neighbours of the master faces of every *CONTACT_LEGACY interface across
// their edges (ip_cont_neigh, four master positions per master position,
// 0 none), which the tracking walk of the interface step follows; at time 0
// also the check that neighbouring master faces are oriented alike, with
// one attention warning per call naming the two nodes of a shared edge.
#pragma once

// Run after the legacy set-up and after every step that eroded or
// activated elements. Entries without a neighbour found are left as they
// were.
void check_contact_face_orientation();
