# Geometry objects over a one-hexahedron mesh: the box holds the four nodes
# of the face x = 0, the sphere (inner radius 0.5 around node 7) every node
# but node 7.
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
*PART
"Cube"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*TIME
1.0e-3
*END
