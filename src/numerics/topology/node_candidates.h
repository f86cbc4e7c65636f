// The elements around the first node of a face or edge, counted by how many
// of the face's or edge's nodes they share: the candidates for its other
// owners. The list lives in the builder's frame; a node with more elements
// than the list holds stops the run.
#pragma once

#include <cstdint>

#include "numerics/topology/topology_reports.h"

struct NodeCandidate {
  int32_t element;
  int32_t family;
  int32_t count;  // how many of the nodes list the element
  int32_t last;   // the last of the nodes (0-based) that counted it
};

struct NodeCandidates {
  NodeCandidate entry[max_node_elements];
  int32_t size = 0;

  // Every element listed at nodes[0] other than (element, family), once,
  // with the number of nodes[0 .. m-1] whose element lists hold it (a
  // degenerate element listed twice at one node counts there once).
  void gather(const int32_t* nodes, int32_t m, int32_t element, int32_t family);
};
