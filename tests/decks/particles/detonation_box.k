# A TNT sphere of radius 10 mm lit at its centre at time 0 in the middle
# of a closed box of air, 100 mm a side, every face reflecting, no
# structure in the domain (the run needs a solid element: a steel cube
# lies far outside it, and no contact entity is named).
*UNIT_SYSTEM
SI
*NODE
    1,   1.00,   1.00,   1.00
    2,   1.01,   1.00,   1.00
    3,   1.01,   1.01,   1.00
    4,   1.00,   1.01,   1.00
    5,   1.00,   1.00,   1.01
    6,   1.01,   1.00,   1.01
    7,   1.01,   1.01,   1.01
    8,   1.00,   1.01,   1.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*TIME
   1.5e-5
*OUTPUT
   1.5e-5, 5.0e-7, 1.0
*PARTICLE_DOMAIN
    0,    0, 4000
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*PARTICLE_HE
    2
TNT, 7
*GEOMETRY_SPHERE
    7
  0.05, 0.05, 0.05, 0.010
*PARTICLE_DETONATION
   10
  0.05, 0.05, 0.05, 0.0
*END
