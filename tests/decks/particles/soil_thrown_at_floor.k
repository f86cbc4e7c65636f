# A block of soil, 1,000 grains 2.7 mm across, thrown at the floor of a
# closed box 20 mm wide at 30 m/s: it hits the floor, presses its grains
# into the floor and the walls, and bounces back. The grains are softer
# than the built-in soils (grain stiffness 2.5e7), so that a grain contact
# lasts many steps.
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
   6.0e-4
*OUTPUT
   6.0e-4, 2.0e-5, 1.0
*PARTICLE_DOMAIN
    0,    0, 1000
  0.0, 0.0, 0.0, 0.02, 0.02, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_SOIL
    1
USER, 2
1620.0, 2.5e7, 0.5, 0.0, 0.6, 1.0
*GEOMETRY_BOX
    2
  0.0, 0.0, 0.002, 0.02, 0.02, 0.042
*INITIAL_VELOCITY
-7, 1, 0.0, 0.0, -30.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*END
