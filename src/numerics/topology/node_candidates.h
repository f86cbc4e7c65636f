// The elements around the first node of a face or edge: the candidates for
// its other owners. The list lives in the builder's frame; a node with more
// elements than the list holds stops the run.
#pragma once

#include <cstdint>
#include <cstring>

#include "numerics/topology/topology_reports.h"

struct NodeCandidate {
  int32_t element;
  int32_t family;
};

// An (element, family) pair as one value, read as it stands in memory: two
// pairs are the same element when their keys are equal.
inline uint64_t element_key(const int32_t* pair) {
  uint64_t key;
  std::memcpy(&key, pair, sizeof key);
  return key;
}

inline uint64_t element_key(const NodeCandidate& candidate) {
  static_assert(sizeof(NodeCandidate) == sizeof(uint64_t));
  uint64_t key;
  std::memcpy(&key, &candidate, sizeof key);
  return key;
}

struct NodeCandidates {
  NodeCandidate entry[max_node_elements];
  int32_t size = 0;

  // Every element listed at node other than (element, family), once each,
  // in the order of the node's list (a degenerate element listed twice at
  // one node stands once, at its first place).
  void gather(int32_t node, int32_t element, int32_t family);
};

// Whether the element list of node holds (element, family).
bool node_lists_element(int32_t node, int32_t element, int32_t family);
