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

  // Every element listed at node other than (element, family), in the order
  // of the node's list. A degenerate element listed twice at the node may
  // stand twice: the callers take an element at its first place only
  // (listed_earlier). Lists are only searched for such repeats when the
  // node lists more elements than the candidate list holds.
  void gather(int32_t node, int32_t element, int32_t family);

  // Whether entry c's element stands at an earlier place of the list.
  bool listed_earlier(int32_t c) const {
    for (int32_t i = 0; i < c; ++i)
      if (element_key(entry[i]) == element_key(entry[c])) return true;
    return false;
  }
};

// Whether the element list of node holds (element, family).
bool node_lists_element(int32_t node, int32_t element, int32_t family);
