# A block of two 1 mm cubes along x, each cut into six tetrahedra around its
# diagonal, refined by *REFINE (level 2) into 48 hexahedra: 79 new nodes
# (one per edge, face and tetrahedron of the tetrahedral mesh). The block
# moves as a rigid body, translating at (1, 0.5, -0.25) m/s and spinning at
# 100 rad/s about the vertical axis through its centre: the refined mesh
# keeps the block's volume, mass, momentum and energy.
*NODE
     1, 0, 0, 0
     2, 0.001, 0, 0
     3, 0.002, 0, 0
     4, 0, 0.001, 0
     5, 0.001, 0.001, 0
     6, 0.002, 0.001, 0
     7, 0, 0, 0.001
     8, 0.001, 0, 0.001
     9, 0.002, 0, 0.001
    10, 0, 0.001, 0.001
    11, 0.001, 0.001, 0.001
    12, 0.002, 0.001, 0.001
*ELEMENT_LTET
     1, 1, 1, 2, 5, 11
     2, 1, 1, 8, 2, 11
     3, 1, 1, 5, 4, 11
     4, 1, 1, 4, 10, 11
     5, 1, 1, 7, 8, 11
     6, 1, 1, 10, 7, 11
     7, 1, 2, 3, 6, 12
     8, 1, 2, 9, 3, 12
     9, 1, 2, 6, 5, 12
    10, 1, 2, 5, 11, 12
    11, 1, 2, 8, 9, 12
    12, 1, 2, 11, 8, 12
*PART
"Block"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*REFINE
    6,    1,    2,    0,    0,  0.0,  0.0,    0
*INITIAL_VELOCITY
  100,    0,   1.0, 0.5, -0.25,  0.0, 0.0, 100.0
 0.001, 0.0005, 0.0005,  0.0, 0.0, 0.0
*TIME
   2.0e-5
*OUTPUT
   1.0e-5, 1.0e-6, 1.0
*END
