// SPR connectors (*CONNECTOR_SPR): point connectors at the origin of a
// coordinate system joining a node group of a slave part to one of a
// master part, with a mixed-mode softening law.
//
// A side's group is the nodes of its part inside the capture cylinder
// (radius R, half-length h about the system's x axis), when it holds at
// least four; otherwise the nodes of the part's first element (by user ID)
// that the connector axis crosses, a carrier element, weighted by its shape
// functions at the crossing point. Cylinder weights are chosen so that the
// weighted centre lies on the axis.
//
// Records: ip_spr_idata (50 integers per connector: 1 ID, 2 set to 1, 3-5
// slave carrier element, family and crossing direction, 6-8 the master's),
// ip_spr_rdata (60 reals: 1-3 and 4-6 the centres, 10 half the mass, 11
// mass h² / 2, 12-14 xm - xs at set-up, 15 the gap g0 (fixed in the first
// step), 16-17 R, 20-28 Fn, Ft, dn, dt, xin, xit, a1, a2, a3, 29 damage, 30
// h, 31-42 the segment ends of the result database, 43-44 R, 45 damage,
// 46 the elastic energy of the step, 50 the work taken up, 51-53 and 54-56
// the carrier local coordinates); the
// groups in ip_spr_ptr_snode / ip_spr_snode / ip_spr_sfun and the master
// lists alike; ip_spr_sforce / ip_spr_mforce the last step's member forces.
//
// Energy: the work taken up by the connectors, -∫ v · f dt of the forces
// they apply, in record word 50 and energy_terms.spr_connector_energy; of
// it, the elastic energy ½ (kn N² + kt t²) of the secant at the current
// damage is recoverable (word 46; their step books the sum in
// energy_terms.spr_elastic_energy), the rest dissipated.
#pragma once

#include <cstdint>

// Set-up pass 1 (list lengths) and pass 2 (lists, weights, records,
// "[ SPR CONNECTORS ]").
void init_spr_connectors(int32_t pass, int32_t& slave_length, int32_t& master_length);

// The connector forces of the step and the rows of "spr.out".
void spr_connectors_step();

// Adds -½ dt v(t + dt/2) · f(t) of the stored member forces to the work
// sums; called after the velocity update. (The half before it, -½ dt_old
// v(t - dt_old/2) · f(t), is added where the forces are formed.)
void spr_accumulate_work();
