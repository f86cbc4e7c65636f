// Counters and switches that the model set-up establishes while it builds the
// model; read by the pre-sizing of the work arrays and by later stages.
#pragma once

#include <cstdint>

// Writer: the mesh-count set-up phase; the restart reader.
inline int32_t n_shells = 0;
// Elements of the nine solid families plus the shells.
// Writer: the mesh-count set-up phase; the restart reader.
inline int32_t n_elements_total = 0;
// Largest user node ID and largest user element ID over the solid families.
// Writers: the node set-up and the mesh edits that add nodes; the restart reader.
inline int32_t max_node_uid = 0;
// Writers: the element maps and the mesh edits that add elements; the restart reader.
inline int32_t max_element_uid = 0;
// Total history values of each solid family, indexed by family code 1..9.
// Writer: the element set-up phase; the restart reader.
inline int32_t history_size[10] = {};
// 1 once the solid elements are sorted into their families: from then on
// element data comes from the family segments, not the keyword records.
// Writer: the element set-up phase; the restart reader.
inline int32_t elements_sorted = 0;
// n_nodes before the connectivity check numbers the open higher-order
// nodes: the nodes of the deck.
// Writer: the element set-up phase; the restart reader.
inline int32_t base_node_count = 0;
// Writers: the run-control and mesh-count set-up phases; the restart reader.
inline int32_t legacy_contact_count = 0;
// Writer: the run-control set-up phase; the restart reader.
inline int32_t contact_count = 0;
// Writers: the contact set-up phase and the GPU solver creation; the restart reader.
inline int32_t contact_on_gpu = 0;
// Writer: the contact set-up phase; the restart reader.
inline int32_t n_contact_points = 0;
// Writer: the late set-up phase; the restart reader.
inline int32_t n_particle_domains = 0;
// Writer: the GPU solver creation; the restart reader.
inline int32_t particles_on_gpu = 0;
// 1 when element processing runs on the GPU.
// Writer: the GPU solver creation; the restart reader.
inline int32_t elements_on_gpu = 0;
// The *GPU command's first fields: the GPUs given to the nodal time
// integration, to element processing and to particle blast (0 = host).
// Writer: the GPU solver creation; the restart reader.
inline int32_t gpu_time_integration = 0;
// Writer: the GPU solver creation; the restart reader.
inline int32_t gpu_element_processing = 0;
// Writer: the GPU solver creation; the restart reader.
inline int32_t gpu_particle_blast = 0;
// 1 when any part has an equation of state: the points then keep their
// volume work (segment eosdata). The part tables set it.
// Writer: the part tables' set-up; the restart reader.
inline int32_t eos_volume_work_active = 0;
// Solid elements failed at set-up for a volume of zero or less (inverted),
// counted by the mass set-up for the closing lines of the run.
// Writer: the element mass set-up.
inline int32_t elements_inverted_at_setup = 0;

// Element groups per family code 1..9 (entry 0 unused), counted by the
// model build and read by the material update. The rows of
// ip_solid_group hold 10 integers; column f of row g is the first element of
// group g of family f, and the same column of row g + 1 ends the group.
// Writer: the solid group build of the model build; the restart reader.
inline int32_t n_element_groups[10] = {};
