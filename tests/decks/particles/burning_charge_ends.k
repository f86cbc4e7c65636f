# A TNT sphere of radius 10 mm lit at its centre at time 0 in the middle
# of a closed box of air, 100 mm a side, every face reflecting, stepped on
# the device: each charge particle burns over 3 us once lit (burn curve 5),
# and the domain ends at 2 us, while much of the charge is partly burned.
# Every particle leaves then, with the energy it holds. No structure in the
# domain (a steel cube lies far outside it).
*GPU
0, 0, 1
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
   4.0e-6
*OUTPUT
   4.0e-6, 2.5e-7, 1.0
*PARTICLE_DOMAIN
    0,    0, 4000, 0, 0, 0, 0, 2.0e-6
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*PARTICLE_HE
    2
TNT, 7, 1.0e5, 5
*GEOMETRY_SPHERE
    7
  0.05, 0.05, 0.05, 0.010
*PARTICLE_DETONATION
   10
  0.05, 0.05, 0.05, 0.0
*CURVE
"burn time"
5
0.0, 3.0e-6
1.0, 3.0e-6
*END
