// Set-up of the embedded rebar: the sizing pass, the build pass of the
// element rebars and the *COMPONENT_REBAR grids, the truss initialisation
// and the merging of coincident rebar nodes (*MERGE_DUPLICATED_NODES).
#pragma once

#include <cstdint>

// Sizing pass: sets rebar_part_count, rebar_node_count and
// rebar_truss_count to what the build pass makes and returns the number of
// nodes the grids generate. Unknown parts and nodes of *ELEMENT_REBAR and
// bad grid discretisations are fatal input errors here.
int32_t init_rebar_elements();

// After the rebar nodes are located in their hosts: every rebar part none
// of whose nodes lies in a solid element is coupled to nothing, and is
// named in a warning at its first *ELEMENT_REBAR or *COMPONENT_REBAR entry.
void warn_uncoupled_rebar();

// Build pass, once the rebar segments and the grown nodal segments exist:
// rebar parts, nodes and trusses, the grid nodes (internal indices after
// index_base, user IDs after uid_base), the truss masses on the end nodes,
// the rebar parts and the parts; the "[ COMPONENT REBAR ]" section and the
// part table of "rebar.out".
void generate_component_rebar(int32_t index_base, int32_t uid_base);

// Truss t between the model nodes a and b: its records, its stable step
// (lowers connector_time_step_limit) and half its mass on each end. A tauf
// of 0 becomes 1e20, for the caller as well.
void init_rebar_truss(int32_t a, int32_t b, double rho, double young, double d, int32_t lcid, double c,
                      double eps0, double wc, double& tauf, int32_t bend, int32_t t);

// Every *MERGE_DUPLICATED_NODES command in entry order over the rebar
// nodes: a selected node closer than the tolerance to a node of the second
// selection hands its trusses and its mass to that node.
void merge_duplicated_rebar_nodes();
