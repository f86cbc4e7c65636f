// Time-step factors of the elements around constraint-tied nodes. A tied
// node moves with the face nodes it hangs on; when they carry little mass
// against its own, the elements at the node must take smaller steps. Per
// tied edge or face node the mass deficit x = u - S / M (u = 8 for an edge
// node, 12 for a face node, 0 for a corner node; S the masters' masses
// weighted by the squared tie weights, M the node's mass) lowers the size
// factor of every element using the node to 1 / (1 + 0.3 x), the smallest
// over its nodes. Records 4003 (element IDs) and 4004 (reduction in
// percent, 100 (1 - sqrt(w))) of the binary run report list them.
#pragma once

// Once at set-up, after selective mass scaling is set up.
void merge_time_step_factors();
