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
// and diameter of the bending bar, 44 slip.
//
// Rebar part (ip_rebar_iglob / ip_rebar_rglob): integer 1 user part ID;
// reals 1 mass of the live trusses, 2 kinetic, 3 elastic energy, 4 plastic
// work, 5 bond-slip energy.
#pragma once

#include <cstdint>

#include "database/work_arrays.h"
#include "state/material_type_codes.h"

inline constexpr int64_t rebar_record_words = 100;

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
inline int32_t rebar_model_node(int32_t r) { return rebar_node_int(r, 2); }
