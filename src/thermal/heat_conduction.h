// Heat conduction inside and between the elements of materials that carry a
// temperature and a thermal conductivity.
//
// Records (fields 1-based):
//  ip_hflux_ielement, 22 integers per conducting element: 1 element, 2
//    family, 3 temperature position, 4 conductivity curve, 5 heat capacity
//    curve, 10 last face slot in use, 11-16 face records of slots 1-6,
//    17-22 local face numbers of those faces in the element;
//  ip_hflux_relement, 10 doubles: 1 conductivity k, 2 heat capacity of the
//    element (rho c V, or rho V with a heat capacity curve), 3 and 4 the mean
//    temperature before and after the exchange of the update, 5 the trial
//    change of the damped exchange;
//  ip_hflux_iface, 10 integers per conducting face: 1 global face, 2 and 3
//    element records A and B, 4 and 5 their conductivity curves;
//  ip_hflux_rface, 10 doubles: 1 face conductivity, 2 face temperature.
#pragma once

#include <cstdint>

// Both passes select the conducting elements (in ascending user ID) and the
// faces between two of them (in ascending face number); pass 2 also writes
// the records into segments sized from pass 1's counts.
void init_heat_flux(int32_t pass, int32_t& element_count, int32_t& face_count);

// One thermal update of the conduction over thermal_step_time: decay of the
// deviations inside each element, face temperatures, the exchange across
// the faces and the shift of every point by its element's change.
void conduct_heat();

// The exchange across the faces: explicit, or in two passes damped where a
// pair's temperatures would overshoot (used when the thermal critical step
// does not exceed the time step).
void exchange_face_heat();
void exchange_face_heat_damped();

// Harmonic mean of two conductivities; 0 when both are 0.
double harmonic_conductivity(double a, double b);

// The conductivity and heat capacity of the records of material type 48
// from their points' history, and the face conductivities of their faces.
void refresh_trip_thermal_properties();
