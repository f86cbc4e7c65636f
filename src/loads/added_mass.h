// *ADD_MASS: mass added to the nodes of an entity without stiffness, present
// only while the nodal accelerations are computed. update_added_mass(1)
// adds it into ip_node_addmass (and sums it, writing "add_mass.out" rows at
// history times); update_added_mass(2) takes exactly the same amounts away.
//
// Records: ip_addmass_idata (1 command ID, 2 curve, 3 distribution type, 4
// first and 5 last position in ip_addmass_list), ip_addmass_rdata (1 mass).
// Distribution types: 0 the mass spread by nodal mass, 1 by nodal area,
// any other value a mass per unit area.
#pragma once

#include <cstdint>

#include "report/command_codes.h"

inline constexpr int32_t add_mass_unit = 128;
inline constexpr int32_t add_mass_table_entry = 50;

// Pass 1 checks, writes "[ ADD MASS ]", heads "add_mass.out" and counts the
// listed nodes into list_length; pass 2 fills the records and the list.
void init_add_mass(int32_t pass, int32_t& list_length);

// The record segments, both passes and the list between them; nothing
// without entries.
void setup_add_mass();

// add adds the mass of every command (and sums and writes the rows), remove
// takes it away again.
enum class AddedMassChange : int32_t { add = 1, remove = 2 };
void update_added_mass(AddedMassChange change);

// Kinetic energy of the added mass of every command at the nodes' current
// velocities, the mass taken as the commands give it now (the energy that
// "energy.out" books beside the nodal kinetic energy); 0 without commands.
// Given two velocity fields a and c (three values per node), the energy
// pairs them instead: 1/2 m a.c.
double added_mass_kinetic_energy(const double* a, const double* c);

// Mass, momentum and first moment (sum of m x) of the *ADD_MASS mass at the
// nodes' present velocities and positions.
void added_mass_motion(double& mass, double momentum[3], double moment[3]);

// One "add_mass.out" row per command from the sums of the last add.
void write_added_mass_row(int32_t id, double mass, const double moment[3], const double momentum[3],
                          double kinetic_energy);
