// Selective mass scaling with a sparse mass matrix (*SMS): the lumped nodal
// masses plus, for every scaled element, a coupling of zero net mass between
// its nodes. The coupling adds inertia to the element's deformation modes and
// none to a common translation, so the scaled elements take longer steps
// while translational momentum stays exact.
//
// Storage (compressed rows over the new node numbering of ip_sms_reorder;
// the first entry of every row is its diagonal, kept also when it is 0):
//  - host form (gpu_time_integration 0): the identity numbering, the upper
//    triangle only, the diagonal at half its value (the product applies every
//    stored entry to its row and its column), 1-based indices;
//  - device form (gpu_time_integration > 0): a breadth-first numbering, both
//    triangles, the full diagonal, and after set-up 0-based indices.
// ip_sms_row holds n + 1 row starts; sms_entry_end is the number of stored
// entries + 1. The values (ip_sms_val, single precision) are stored scaled,
// M_ij p_i p_j with p = ip_sms_precon = 1 / sqrt(M_kk) fixed at set-up, so the
// scaled diagonal starts at 1. Later increments use the same p.
#pragma once

#include <cstdint>

// Side of the square single-precision work block of an element matrix; only
// the leading n x n block is used (n the family's node count).
inline constexpr int32_t sms_block_size = 64;

// Simulation time from which the matrix solve is used (the last *SMS entry).
inline double sms_start_time = 0.0;
// Number of stored matrix entries + 1.
inline int32_t sms_entry_end = 0;

// True when the matrix is kept in the device form (see above).
bool sms_device_form();

// *SMS entries: slots 4 (target step) and 5 (largest factor) of the selected
// parts' real records, sms_active (1 when an entry has a positive largest
// factor) and sms_start_time. Unknown part and part-set IDs are input errors
// of the command.
void sms_part_setup();

// The element's mass-coupling block for factor q, new scale c and old scale
// d (see the source for the rule per family) into the leading n x n block of
// matrix (64 entries to a row), its nodes into nodes. Returns q.
double sms_element_matrix(int32_t element, int32_t family, double q, double c, double d, int32_t* nodes,
                          float* matrix);

// Adds an element block into the global matrix. one_based 1 while the
// device-form indices are still 1-based (set-up), 0 for the 0-based device
// arrays of a running model; the host form ignores it. The pair of a merged
// first node is not assembled; a merged node's own diagonal goes to its
// masters.
void sms_assemble_type(int32_t family, const int32_t* nodes, const float* matrix, int32_t one_based);
// The same with 1-based indices (set-up).
void sms_assemble_setup(int32_t family, const int32_t* nodes, const float* matrix);

// Adds mass dm to the diagonal of the node's row (scaled by the node's p).
void sms_add_node_mass(int32_t node, double dm);

// The margin put on a mass-scaling factor before its increment is built.
double mass_scaling_margin(double x);

// Fills ip_sms_reorder: per node (new index of the node, node of that new
// index). Host form: the identity; device form: breadth-first over shared
// elements, restarted from the lowest unnumbered node for every further
// mesh component.
void sms_reorder();

// Pass 1 counts the pattern into the row pointers and sms_entry_end; pass 2
// fills, assembles the scaled elements, adds the constrained nodes' masses
// to their masters, decouples constrained and specially prescribed nodes,
// forms ip_sms_nsf and ip_sms_precon, scales and compresses.
void sms_setup(int32_t pass);

// Device form after pass 2: column indices and row pointers become 0-based.
void sms_index_shift();

// The largest factor of selective mass scaling for an element whose own
// step is dt_element: beta_max when the target is 0, else
// min(beta_max, (target / dt_element)^2).
double sms_factor_for_step(double beta_max, double target, double dt_element);
