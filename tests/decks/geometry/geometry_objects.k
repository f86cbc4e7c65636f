# Geometry objects of two kinds, a titled box and a hollow sphere, in a deck
# without a mesh: set up and reported in the "[ GEOMETRIES ]" section of the
# run report, each selecting no node and no face.
*GEOMETRY_BOX
"inlet"
3, 0
0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 0.0, 0.0
0.0
*GEOMETRY_SPHERE
4, 0
1.0, 1.0, 1.0, 2.0, 0.5, 0.0, 0.0, 0.0
0.0
*TIME
1.0e-3
*END
