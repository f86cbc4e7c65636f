// The rebar records: one integer and one real record of 100 words per
// truss, per rebar node and per rebar part (words counted from 1), and the
// word numbers every reader uses. The set-up builds them once; the step
// routines change only the words named below.
//
// Truss (ip_rebar_itruss / ip_rebar_rtruss): integers 1, 2 rebar nodes of
// the ends, 3 yield curve, 6 rebar part ordinal, 7, 8 model nodes of the
// ends, 9 failed flag, 10 user part ID, 11 bending flag; reals 1 mass, 2 E,
// 3 initial area, 4 current diameter, 5 initial length, 6 current length,
// 7 Wc, 8 damage, 9 plastic strain, 10 bond strength, 11 stress, 12 axial
// force, 13 diameter, 14 C, 15 eps0, 16 plastic strain rate.
//
// Rebar node (ip_rebar_inode / ip_rebar_rnode): integers 2 model node, 3, 4
// host element and family (0: not coupled), 6 slip state, 7 rebar part
// ordinal, 8 host part, 23, 24 host found at set-up, 25, 26 bending
// neighbours; reals 1-4 local coordinates in the host, 5-7 bond direction,
// 8 bond area, 9 bond strength, 10-12 axial force for sliding, 13-15 axial
// velocity, 16 bond stress, 21-24 local coordinates found at set-up, 30
// radius, 31-33 contact words, 34-36 host point and 37-39 node position at
// the last transfer, 40 reference kink angle, 41-43 E, initial yield stress
// and diameter of the bending bar, 44 slip, 45-47 the velocity of the last
// step.
//
// Rebar part (ip_rebar_iglob / ip_rebar_rglob): integer 1 user part ID;
// reals 1 mass of the live trusses, 2 kinetic, 3 elastic energy, 4 plastic
// work, 5 bond-slip energy.
#pragma once

#include <cstdint>

#include "database/work_arrays.h"
#include "state/material_type_codes.h"

inline constexpr int64_t rebar_record_words = 100;

// The words of the records, by name (the list above says what each holds).
namespace truss_iword {
inline constexpr int32_t end_node_1 = 1;       // rebar nodes of the two ends
inline constexpr int32_t end_node_2 = 2;
inline constexpr int32_t curve = 3;            // yield curve record
inline constexpr int32_t part = 6;             // rebar part ordinal
inline constexpr int32_t end_model_node_1 = 7;  // model nodes of the two ends
inline constexpr int32_t end_model_node_2 = 8;
inline constexpr int32_t failed = 9;
inline constexpr int32_t user_part = 10;
inline constexpr int32_t bending = 11;
}  // namespace truss_iword
namespace truss_rword {
inline constexpr int32_t mass = 1;
inline constexpr int32_t young = 2;
inline constexpr int32_t initial_area = 3;
inline constexpr int32_t diameter = 4;         // current
inline constexpr int32_t initial_length = 5;
inline constexpr int32_t length = 6;           // current
inline constexpr int32_t wc = 7;
inline constexpr int32_t damage = 8;
inline constexpr int32_t plastic_strain = 9;
inline constexpr int32_t bond_strength = 10;
inline constexpr int32_t stress = 11;
inline constexpr int32_t axial_force = 12;
inline constexpr int32_t initial_diameter = 13;
inline constexpr int32_t c = 14;
inline constexpr int32_t eps0 = 15;
inline constexpr int32_t plastic_rate = 16;
}  // namespace truss_rword
namespace rebar_node_iword {
inline constexpr int32_t model_node = 2;
inline constexpr int32_t host_element = 3;     // 0: not coupled
inline constexpr int32_t host_family = 4;
inline constexpr int32_t slip_state = 6;       // 1: sliding
inline constexpr int32_t part = 7;             // rebar part ordinal
inline constexpr int32_t host_part = 8;
inline constexpr int32_t found_element = 23;   // the host found at set-up
inline constexpr int32_t found_family = 24;
inline constexpr int32_t bend_neighbour_1 = 25;  // the bending neighbours
inline constexpr int32_t bend_neighbour_2 = 26;
}  // namespace rebar_node_iword
namespace rebar_node_rword {
inline constexpr int32_t local = 1;            // 1-4: local coordinates in the host
inline constexpr int32_t bond_direction = 5;   // 5-7
inline constexpr int32_t bond_area = 8;
inline constexpr int32_t bond_strength = 9;
inline constexpr int32_t sliding_force = 10;   // 10-12
inline constexpr int32_t axial_velocity = 13;  // 13-15
inline constexpr int32_t bond_stress = 16;
inline constexpr int32_t found_local = 21;     // 21-24: local coordinates found at set-up
inline constexpr int32_t radius = 30;
inline constexpr int32_t penetration = 31;     // 31-33: the contact words
inline constexpr int32_t contact_stiffness = 32;
inline constexpr int32_t free_distance = 33;
inline constexpr int32_t last_host_point = 34;  // 34-36, at the last transfer
inline constexpr int32_t last_position = 37;    // 37-39, at the last transfer
inline constexpr int32_t kink_angle = 40;       // reference kink angle
inline constexpr int32_t bend_young = 41;       // 41-43: the bending bar's E,
inline constexpr int32_t bend_yield = 42;       // initial yield stress
inline constexpr int32_t bend_diameter = 43;    // and diameter
inline constexpr int32_t slip = 44;
inline constexpr int32_t last_velocity = 45;    // 45-47: velocity of the last step
}  // namespace rebar_node_rword
namespace rebar_part_word {
inline constexpr int32_t user_part = 1;         // the integer record's only word
inline constexpr int32_t mass = 1;              // reals: mass of the live trusses,
inline constexpr int32_t kinetic_energy = 2;    // kinetic energy,
inline constexpr int32_t elastic_energy = 3;    // elastic energy,
inline constexpr int32_t plastic_work = 4;      // plastic work,
inline constexpr int32_t bond_slip_energy = 5;  // bond-slip energy
inline constexpr int32_t energies = 5;
}  // namespace rebar_part_word

inline int32_t& truss_int(int32_t t, int32_t word) {
  return ia[ip_rebar_itruss + rebar_record_words * (t - 1) + word - 1];
}
inline double& truss_real(int32_t t, int32_t word) {
  return ra[ip_rebar_rtruss + rebar_record_words * (t - 1) + word - 1];
}
inline int32_t& rebar_node_int(int32_t r, int32_t word) {
  return ia[ip_rebar_inode + rebar_record_words * (r - 1) + word - 1];
}
inline double& rebar_node_real(int32_t r, int32_t word) {
  return ra[ip_rebar_rnode + rebar_record_words * (r - 1) + word - 1];
}
inline int32_t& rebar_part_int(int32_t g, int32_t word) {
  return ia[ip_rebar_iglob + rebar_record_words * (g - 1) + word - 1];
}
inline double& rebar_part_real(int32_t g, int32_t word) {
  return ra[ip_rebar_rglob + rebar_record_words * (g - 1) + word - 1];
}

// The model node that carries rebar node r.
inline int32_t rebar_model_node(int32_t r) { return rebar_node_int(r, rebar_node_iword::model_node); }
