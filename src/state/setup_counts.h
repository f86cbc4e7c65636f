// Counters and switches that the model set-up establishes while it builds the
// model; read by the pre-sizing of the work arrays and by later stages.
#pragma once

#include <cstdint>

inline int32_t n_shells = 0;
// Elements of the nine solid families plus the shells.
inline int32_t n_elements_total = 0;
// Largest user node ID and largest user element ID over the solid families.
inline int32_t max_node_uid = 0;
inline int32_t max_element_uid = 0;
// Total history values of each solid family, indexed by family code 1..9.
inline int32_t history_size[10] = {};
// 1 once the solid elements are sorted into their families: from then on
// element data comes from the family segments, not the keyword records.
inline int32_t elements_sorted = 0;
// n_nodes before the connectivity check numbers the open higher-order
// nodes: the nodes of the deck.
inline int32_t base_node_count = 0;
inline int32_t legacy_contact_count = 0;
inline int32_t contact_count = 0;
inline int32_t contact_on_gpu = 0;
inline int32_t n_contact_points = 0;
inline int32_t n_particle_domains = 0;
inline int32_t particles_on_gpu = 0;
// 1 when element processing runs on the GPU.
inline int32_t elements_on_gpu = 0;
// The *GPU command's first fields: the GPUs given to the nodal time
// integration, to element processing and to particle blast (0 = host).
inline int32_t gpu_time_integration = 0;
inline int32_t gpu_element_processing = 0;
inline int32_t gpu_particle_blast = 0;
// 1 when any part has an equation of state: the points then keep their
// volume work (segment eosdata). The part tables set it.
inline int32_t eos_volume_work_active = 0;
// Solid elements failed at set-up for a volume of zero or less (inverted),
// counted by the mass set-up for the closing lines of the run.
inline int32_t elements_inverted_at_setup = 0;

// Element groups per family code 1..9 (entry 0 unused), counted by the
// model build and read by the material update. The rows of
// ip_solid_group hold 10 integers; column f of row g is the first element of
// group g of family f, and the same column of row g + 1 ends the group.
inline int32_t n_element_groups[10] = {};
