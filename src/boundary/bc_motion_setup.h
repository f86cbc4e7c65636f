// Set-up of prescribed motion: every *BC_MOTION entry (and the fixed
// constraints of rigid connectors) becomes prescription records, one per
// (node or rigid body, degree of freedom, cause), held in compressed
// per-degree-of-freedom lists that the per-step routines read.
//
// Node records: ip_node_ptr_pre holds (n_nodes + 1) x 6 integers, entry
// (n, d) at 6(n - 1) + d; the records of node n for degree of freedom d are
// positions ptr(n, d) .. ptr(n + 1, d) - 1 of ip_node_ipresc and
// ip_node_rpresc (ten integers and ten doubles per record), degree of
// freedom major, later commands first within one node.
//   integers: 1 curve index (0 fixed), 2 motion kind, 3 entry number,
//             4 coordinate-system index (0 global), 5 node index
//   doubles:  1 scale (0 for a fixed record), 2 activation time,
//             3 termination time, 4-6 target position (the node's set-up
//             coordinates), 7 largest time step seen
// Rigid-body records use the same layout over n_rigid_bodies with
// ip_rigid_ptr_pre, ip_rigid_ipresc and ip_rigid_rpresc:
//   integers: 1 curve index, 2 motion kind, 3 negative-rotation flag,
//             4 coordinate-system index, 5 causing entry
//   doubles:  1 scale, 2 activation time, 3 termination time
#pragma once

#include <cstdint>

// Phase 1 checks the entries, writes "[ BC MOTION ]", opens "prescribed.out"
// with its title block and counts the records into the pointer segments
// (which the caller has zeroed): n_node_presc and rigid_record_count (also
// n_rigid_presc). Phase 2 fills ip_presc_id and the record segments that the
// caller sized from those counts (ip_presc_id and ip_presc_data for the
// entries too), then checks for conflicting records. Phase 2 does nothing
// once an input error has been reported.
void init_bc_motion(int32_t phase, int32_t& rigid_record_count);

// The whole set-up for a fresh run: zeroed pointer segments, phase 1, the
// record segments sized from its counts, phase 2. Nothing when the deck has
// neither *BC_MOTION nor *CONNECTOR_RIGID entries.
void setup_bc_motion();
