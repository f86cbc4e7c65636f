#include "state/family_codes.h"
// Shape-function values of every solid family at its integration points:
// the value of node k's shape function at point i of the reference element,
// point index running fastest (entry (i, k) at (k - 1) * points + i - 1).
// Filled once per family by the family's integration-rule set-up; a table
// that was never filled holds zeros.
#pragma once

#include <cstdint>

struct IpShapeValueTables {
  double tetl[1 * 4] = {};
  double hexl[8 * 8] = {};
  double tetq[4 * 10] = {};
  double hexq[27 * 27] = {};
  double tetc[10 * 20] = {};
  double hexc[64 * 64] = {};
  double pril[6 * 6] = {};
  double priq[9 * 18] = {};
  double pric[28 * 40] = {};
};

inline IpShapeValueTables ip_shape_value_tables;

// The table of family code 1..9; null for any other code.
inline double* ip_shape_value_table(int32_t family) {
  switch (family) {
    case family_tetl: return ip_shape_value_tables.tetl;
    case family_hexl: return ip_shape_value_tables.hexl;
    case family_tetq: return ip_shape_value_tables.tetq;
    case family_hexq: return ip_shape_value_tables.hexq;
    case family_tetc: return ip_shape_value_tables.tetc;
    case family_hexc: return ip_shape_value_tables.hexc;
    case family_pril: return ip_shape_value_tables.pril;
    case family_priq: return ip_shape_value_tables.priq;
    case family_pric: return ip_shape_value_tables.pric;
    default: return nullptr;
  }
}
