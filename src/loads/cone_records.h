// Truncated-cone records: a *COMPONENT_CYLINDER entry without divisions is
// an exact solid, not a mesh. Its record (100 integers in ip_efc_idata, 100
// reals in ip_efc_rdata, efc_record_count records, see cone_contact.h) is
// appended while the components are counted and completed with its mass,
// centroid, local frame and inertia once the parts have their materials.
//
// Integers: 1 kind (5), 2 internal part index. Reals: 1-3 end P0, 4-6 end
// P1, 7 radius at P0, 8 radius at P1, 9 the weight of P0 in the centroid
// (centroid = real 9 P0 + (1 - real 9) P1, the moment point of the cone
// contact), 21 mass, 22-24 centroid, 25-27 unit axis a (P0 to P1), 28-30 e1
// perpendicular to a, 31-33 e2 = a x e1, 34-42 inertia about the centroid
// in the frame (a, e1, e2), column order (34 axial, 38 and 42 transverse).
#pragma once

#include <cstdint>

// Appends a record: card holds x0, y0, z0, x1, y1, z1, radius 1, radius 2
// of the entry (radius 2 of 0 takes radius 1); the end points are turned
// about the coordinate-system origin o by the axes a1, a2, a3.
void cone_record_add(const double card[8], const double o[3], const double a1[3], const double a2[3],
                     const double a3[3], int32_t part);

// Completes every record from the density of its part's material.
void cone_geometry_mass_properties();
