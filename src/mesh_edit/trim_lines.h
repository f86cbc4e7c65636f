// Trim lines (*TRIM): a polyline of points swept along a trim direction
// into a trim surface, the parts whose cubic hexahedra and prisms it cuts,
// a seed node on the side whose material is kept, and a trim time. The
// set-up checks, echoes ("[ TRIM LINES ]") and stores them for the run:
//
//   ip_trim_rdata   20 reals per line: 1 trim time (1e20 once applied),
//                   2-4 the trim direction as given
//   ip_trim_idata   20 integers per line: 1 the seed node's index, 0 none
//   ip_trim_ptr_plist, ip_trim_plist  the internal part indices of line k
//                   are entries ptr(k) .. ptr(k+1) - 1
//   ip_trim_ptr_line, ip_trim_line    its points ptr(k) .. ptr(k+1) - 1,
//                   three reals each, in the reverse of the card order
//
// A seed node that is no corner of its quadratic or cubic hexahedron is
// replaced by the element's first node; a seed in no such element, an
// unknown part or part set, an entity other than a part (6) or part set
// (7), a zero trim direction, a segment of no length or one along the
// trim direction are input errors that stop the run.
#pragma once

#include <cstdint>

// Pass 1 counts into the pointer arrays and echoes; pass 2 fills the lists
// (the caller sizes ip_trim_plist and ip_trim_line in between).
void init_trim_lines(int32_t pass);

// Sizes the trim segments and runs both passes; nothing without *TRIM.
void setup_trim_lines();
