# A soft metal block (G 3.8 MPa, yield 20 kPa) of 125 SPH-type particles
# squashed under gravity (1000 m/s2) on the floor of a closed box. The run
# ends at 1.93 ms, within a step: the last step is cut short. The same deck
# run on past that end takes a whole step there, and its first result state
# past 1.93 ms holds the stresses of the same update. A soft cube outside
# the domain gives the run its solid element.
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
"Soft"
    1, 1000.0, 1.0e5, 0.3
*MAT_METAL
"Soft metal"
# id, density, Young's modulus, Poisson's ratio; yield curve 9
    2, 1000.0, 1.0e7, 0.3, 0, 0, 0, 0
    9
*CURVE
"yield"
9
0.0, 2.0e4
1.0, 4.0e4
*TIME
   1.93e-3
*OUTPUT
# result states at 1.93 ms, history rows every 0.2 ms
   1.93e-3, 2.0e-4
*PARTICLE_DOMAIN
    0,    0,  125
  0.0, 0.0, 0.0, 0.04, 0.04, 0.08
    1,    1,    1,    1,    1,    1
*PARTICLE_SPH
    1
2, 3
*GEOMETRY_BOX
    3
  0.0, 0.0, 0.0, 0.04, 0.04, 0.04
*LOAD_GRAVITY
"Gravity"
3, 5, 0, 0
*CURVE
"g"
5
0.0, 1.0e3
1.0, 1.0e3
*END
