# A column of dry soil 40 mm high, 1,000 grains, on the floor of a
# closed box settles under gravity (1e4 m/s2 along -z).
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
   4.5e-4
*OUTPUT
   4.5e-4, 5.0e-5, 1.0
*PARTICLE_DOMAIN
    0,    0, 1000
  0.0, 0.0, 0.0, 0.02, 0.02, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_SOIL
    1
DRY, 2
*GEOMETRY_BOX
    2
  0.0, 0.0, 0.0, 0.02, 0.02, 0.04
*LOAD_GRAVITY
"Gravity"
3, 5, 0, 0
*CURVE
"g"
5
0.0, 1.0e4
1.0, 1.0e4
*END
