# A geometry object over a mesh: selecting its nodes and faces needs the
# node and face tables of the mesh build, which this build does not have,
# so the run stops with a clear message.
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
