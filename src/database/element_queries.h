// Element and integration-point queries of the user-material interface, and
// their unexported companions.
//
// The exported functions take every argument by address, as plug-ins call
// them. An element index outside its family, a point index outside the
// element, or a family code a query does not handle gives 0, (0, 0, 0), an
// empty list or nothing written: a plug-in can never make them read or
// write outside the model.
#pragma once

#include <cstdint>

#include "platform/export.h"

// Most pairs ELEMENT_NEIGHBOR_LIST writes: the caller's array must hold
// 2 x this many integers. Further neighbours are left out.
inline constexpr int32_t element_neighbor_list_capacity = 1000;

// The element's node indices (4 to 64; shells 4; nothing for other codes).
KESTOVA_EXPORT void ELEMENT_NODES(const int32_t* element, const int32_t* family, int32_t* nodes);
// User element ID; the index itself for rebar trusses (200); 0 otherwise.
KESTOVA_EXPORT int32_t ELEMENT_I2U(const int32_t* element, const int32_t* family);
// The elements sharing a corner node with the element, as (index, family
// code) pairs in order of first meeting, each once, never the element itself.
KESTOVA_EXPORT void ELEMENT_NEIGHBOR_LIST(const int32_t* element, const int32_t* family,
                                          int32_t* neighbours, int32_t* count);
// Current coordinates of an integration point (the single-point tetrahedron
// ignores the point index); (0, 0, 0) for shells and other codes.
KESTOVA_EXPORT void IP_COORD(const int32_t* element, const int32_t* family, const int32_t* point,
                             double* xyz);
// Element volume: the sum of its point volumes; a shell's own volume.
KESTOVA_EXPORT double ELEMENT_VOLUME(const int32_t* element, const int32_t* family);
KESTOVA_EXPORT double ELEMENT_INIVOL(const int32_t* element, const int32_t* family);
// Volume of one point (solids only).
KESTOVA_EXPORT double IP_VOLUME(const int32_t* element, const int32_t* family,
                                const int32_t* point);
KESTOVA_EXPORT double IP_INITIAL_VOLUME(const int32_t* element, const int32_t* family,
                                        const int32_t* point);

// Selective-mass-scaling cluster of a solid element; 0 for other codes.
int32_t element_cluster_id(int32_t e, int32_t f);
// Share of the element volume that point ip carries (note the argument
// order); 0 for codes other than 1..9.
double element_ip_weight(int32_t ip, int32_t f);
void element_ip_volume_set(int32_t e, int32_t f, int32_t ip, double value);
void element_ip_initial_volume_set(int32_t e, int32_t f, int32_t ip, double value);
// As IP_COORD, from the initial node coordinates.
void ip_coord_initial(int32_t e, int32_t f, int32_t ip, double xyz[3]);
