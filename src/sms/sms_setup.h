// The storage of selective mass scaling at model set-up: the element
// factors, the nodal ratios, the matrix of *SMS, the clusters of
// *SMS_CLUSTER (phase 44), and the linear entries of *SMS_LINEAR (phase 50).
#pragma once

// Element factor segments (whenever scaling is on), ip_sms_nsf, the node
// numbering and the two passes of the matrix, then the clusters.
void setup_selective_mass_scaling();

// The *SMS_LINEAR records and node lists (two passes).
void setup_linear_mass_scaling();
