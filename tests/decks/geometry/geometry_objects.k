# Geometry objects of two kinds: a titled box and a hollow sphere, set up
# and reported in the "[ GEOMETRIES ]" section of the run report.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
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
