// Geometry set-up: each object's *TRANSFORM is applied to its record, the
// faces that belong to each object are filed into cells (a part object gets
// a grid of cells over its closed exterior surface, every other object one
// cell holding the faces it selects), and the run report gets the section
// "[ GEOMETRIES ]" with the nodes and faces each object selects, plus the
// binary records 3001 (nodes) and 3002 (faces).
//
// Segments (g = geometry_count): ip_geo_buk0 (g + 1: per object the cells
// of all earlier objects, then the total), ip_geo_list_nbuk (3 g: a part
// object's cell counts), ip_geo_list_bbuk (6 g: its grid box),
// ip_geo_idata, ip_geo_rdata (10 g each; integer 1 the ID), ip_geo_list
// (the face numbers, cell after cell), ip_geo_list_ptr (per cell the start
// of its faces, then one past the last face).
#pragma once

#include <cstdint>

// The two passes over the objects. Pass 1 applies the transforms, checks
// the part IDs and the axes of pipes, specimens and EFPs, sizes the part
// grids and returns the list length; pass 2 (after the caller has sized
// ip_geo_list to it and ip_geo_list_ptr to it plus g plus 1) fills the
// lists and writes the report.
void geometry_echo(int32_t& list_length, int32_t pass);

// The set-up step of the model set-up: geometry_count from the deck, then,
// when there are objects, the segments and both passes of geometry_echo.
void setup_geometry_objects();

// Lets part sets defined by a geometry object find the object and test
// points against it (part_set_geometry); the set-up and a restart, whose
// geometry objects come from the dump, install it.
void install_part_set_geometry();
