// Face bucket grids: a set of faces sorted into the cells of a uniform box
// grid, so that a search near a point visits only the faces listed in the
// point's cell and its neighbours.
//
// Cells are numbered from 1, x fastest: cell (ix, iy, iz) is
// ix + nx (iy - 1) + nx ny (iz - 1). The faces of cell c are
// list[ptr[c-1] - 1] .. list[ptr[c] - 2] (ptr holds 1-based positions in
// list; ptr[c-1] is the start of cell c). Within a cell the faces stand in
// the reverse of their input order. Boxes are six doubles: lower x, y, z,
// then upper x, y, z.
#pragma once

#include <cstdint>

// Sizes the grid from the faces' box for about one cell per face and
// coarsens it until the lists hold fewer than k n entries; takes every node
// of each face at its current position. ptr needs room for n + 1 entries,
// list for k n. An empty face set gives a 1 x 1 x 1 grid with no entries.
void face_bucket_grid(const int32_t* faces, int32_t n, int32_t k, int32_t* ptr, int32_t* list,
                      int32_t counts[3], double box[6]);
// The same with the node coordinates given (three per node, node 1 first).
void face_bucket_grid_coords(const int32_t* faces, int32_t n, int32_t k, int32_t* ptr, int32_t* list,
                             int32_t counts[3], double box[6], const double* coords);

// Fills a grid over the caller's box with at most target cells, listing
// each face (by its corner box) in every cell within the margin of it; the
// margin grows by the square root of the face area when margin_mode is 1.
// Pass 1 fixes the grid (counts, cell size) and counts the entries into
// ptr (room for target + 1); any other pass fills list.
void face_bucket_lists(const double lower[3], const double upper[3], int32_t target,
                       int32_t counts[3], double cell_size[3], const int32_t* faces, int32_t n,
                       int32_t margin_mode, double margin, int32_t* ptr, int32_t* list,
                       int32_t pass);
