// The overlapping-elements check of the set-up: two solid elements of the
// same family and part whose corner-node centroids coincide exactly are
// duplicates. Any such pair is fatal: the run report and the screen get
// the pair count and at most ten pairs (user IDs, the last recorded first),
// and the run ends with exit code 1.
//
// Elements are grouped by part and exact centroid (a sort, not a search
// along x), so a mesh whose centroids share one x value costs no more than
// any other. Pairs are recorded family by family, within a family group by
// group, within a group in internal index order.
#pragma once

void check_overlapping_elements();
