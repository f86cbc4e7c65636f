// The side of a trim that is kept: a flood fill from the trim line's seed
// node over the corners of cubic hexahedra and cubic prisms that stops at
// the nodes moved onto the trim surface, and the test whether an element
// goes.
//
// Nodes are 1-based; the arrays are C arrays (node k at k - 1). Around node
// k the (element, family) pairs are ccon2 entries ccon1[k - 1] to
// ccon1[k] - 1 (two integers per entry, entry p at 2 (p - 1)). Keep flags:
// 0 not reached, -1 reached but not yet expanded, 1 kept.
#pragma once

#include <cstdint>

struct TrimFillArrays {
  const int32_t* ccon1;      // nodes + 1
  const int32_t* ccon2;      // (element, family) pairs
  const int32_t* hexc_node;  // 64 per cubic hexahedron
  const int32_t* pric_node;  // 40 per cubic prism
  const int32_t* projected;  // 1 for a node moved onto the trim surface
  int32_t* keep;             // per node (written)
  int32_t* front;            // room for every node (written)
  int32_t node_count;
  // Per cubic hexahedron and per cubic prism: 1 for an element the fill
  // does not cross (those the trim line itself removed, whose far corners
  // stay where they are); null: none.
  const uint8_t* closed_hexc = nullptr;
  const uint8_t* closed_pric = nullptr;
};

// Sets every keep flag. Without a seed (0) every node is kept. Otherwise the fill spreads front
// by front, in ascending node order within a front, from the seed over the
// corners of cubic elements of any part, failed or not (but not closed), to
// corners not projected; every projected node is kept at the end.
void trim_kept_nodes(int32_t seed, const TrimFillArrays& a);

// An element goes when a corner was not reached by the fill, or when all
// its corners lie in the trim surface (a flat element).
bool trim_removes_element(const int32_t* corners, int32_t corner_count, const int32_t* keep,
                          const int32_t* projected);
