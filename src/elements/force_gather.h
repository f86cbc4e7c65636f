// Race-free assembly of the element forces into the nodal forces.
//
// The force kernels run over elements in parallel; each element writes the
// internal forces of its nodes into its own rows of element_force_rows
// (three doubles per node of the element, in the element's node order,
// positive: the integral of sigma grad N over the element). The gather then
// visits every node once, in parallel over nodes, and subtracts the rows of
// the elements around the node from ip_node_force in a fixed order: the
// families in the phase order, elements in index order, an element's nodes
// in node order. That is exactly the order of one thread subtracting element
// by element, so the sums are the same bits for any thread count.
//
// The lists are built from the element node lists when first needed and
// rebuilt when an element count or the node count changes. A routine that
// rewrites element node lists with the same counts (node splitting, mesh
// editing) calls invalidate_force_gather_lists afterwards.
#pragma once

#include <cstdint>
#include <vector>

struct ForceGatherLists {
  bool valid = false;
  int32_t nodes = 0;
  int32_t counts[10] = {};
  // First row (node entry) of each family's elements in element_force_rows.
  int64_t first_row[10] = {};
  // Per node (0-based) the range of its incidences in `rows`: first[n] to
  // first[n + 1] - 1; each incidence is a row index. While the rows of all
  // elements number fewer than 2^31 the lists are held in 32 bits
  // (first32, rows32; the 64-bit pair stays empty), which halves the index
  // bytes the gather reads; beyond that in 64 bits (first, rows).
  bool wide = false;
  std::vector<int32_t> first32;
  std::vector<int32_t> rows32;
  std::vector<int64_t> first;
  std::vector<int64_t> rows;
  // The incidences of all nodes.
  int64_t incidences() const { return wide ? static_cast<int64_t>(rows.size()) : static_cast<int64_t>(rows32.size()); }
};

inline ForceGatherLists force_gather_lists;

// Three doubles per element node of every family, rows as described above.
inline std::vector<double> element_force_rows;

void invalidate_force_gather_lists();

// Builds the lists and sizes the rows when they are not valid for the
// current counts.
void ensure_force_gather_lists();

// The element's first row (element 1-based); ensure_force_gather_lists first.
inline double* element_force_row(int32_t family, int32_t element, int32_t nodes_per) {
  return element_force_rows.data() +
         3 * (force_gather_lists.first_row[family] + static_cast<int64_t>(element - 1) * nodes_per);
}

// ip_node_force(n) -= the rows of the elements around n, for every node;
// with from_zero the nodal forces start from zero (the same bits as zeroing
// them first, without a separate pass over the nodes on one thread).
void gather_element_forces(bool from_zero = false);
