# Two 1 mm cubes along x: part 1 refined by *REFINE (level 2) into eight
# hexahedra, part 2 left whole and tied to it by the automatic merge of the
# refined region (5 new nodes on the shared face). The pair moves as a rigid
# body, translating at (1, 0.5, -0.25) m/s and spinning at 100 rad/s about
# the vertical axis through its centre: momentum, mass and the energy
# balance stay.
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
*ELEMENT_SOLID
     1, 1, 1, 2, 5, 4, 7, 8, 11, 10
     2, 2, 2, 3, 6, 5, 8, 9, 12, 11
*PART
"Refined"
    1,    1
"Whole"
    2,    1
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
   1.0e-5, 1.0e-6, 0
0, 0, 100
*END
