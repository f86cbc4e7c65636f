// The accumulated splitting damage D of every split record, updated once a
// step before the crack decisions. A plain record follows the damage of its
// integration point one to one; a record on an interface (field 10 set)
// follows the energy-scaled Cockcroft-Latham law or the brittle crack-growth
// law with fracture toughness, both measured from the nearest crack-front
// edge of its group. The brittle law also records the direction in which
// the crack front runs (ip_node_cdir at the node's representative).
#pragma once

#include <cstdint>

// The crack-front edge of a group nearest to a point: its distance
// (1e20 when the group has no front), the unit normal of the exterior face
// holding it, that face's area over the edge length, and the unit in-plane
// direction across the edge pointing away from the face's centre.
struct CrackFront {
  double distance = 1e20;
  double normal[3] = {0.0, 0.0, 0.0};
  double extent = 0.0;
  double direction[3] = {0.0, 0.0, 0.0};
};

// Searches the exterior faces (fields 7 to 9) of records first .. last for
// edges whose two end nodes are recorded with the interface flag set.
CrackFront nearest_crack_front(const double x[3], int64_t first, int64_t last);

// Point damage of a record's integration point as the accumulation reads
// it: the larger of the two points of a cubic hexahedron; at time 0 a cubic
// hexahedron's corner point takes the largest of the eight points listed
// for its corner.
double split_record_point_damage(int64_t record);

// One update of every record's D (and G, the point damage seen), group
// field 8 raised when a record reaches 1.
void accumulate_split_damage();
