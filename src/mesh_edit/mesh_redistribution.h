// Set-up mesh redistribution: *REDISTRIBUTE_MESH_CARTESIAN slides the
// nodes of an entity along chosen axes so that the node density grows
// toward a point, the bounding box of the nodes staying where it is (a
// power grading of exponent c1, or an exponential one of rate c2).
#pragma once

// Runs every entry in deck order on ip_node_coord and writes the
// "[ REDISTRIBUTE MESH CARTESIAN ]" section. Input errors stop the run.
void redistribute_mesh_cartesian();

// The graded coordinate of v between the point c and the box bounds lo and
// hi (lo <= c <= hi): power grading with exponent c1 when c1 is not 0, else
// exponential grading with rate c2. The point and the bounds stay fixed; a
// node with nothing to grade (on the point, a bound at the point) stays.
double graded_coordinate(double v, double c, double lo, double hi, double c1, double c2);
