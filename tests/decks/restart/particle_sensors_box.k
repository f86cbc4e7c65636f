# Restart of a run with particle sensors: still air in an open box of
# 50 mm, 2,000 particles, leaving through the faces; a sensor following
# the flow at the centre, one on a corner of the box, and an SPH sensor
# (with no SPH-type particle to pick). Restart dumps at 5 us of 10 us.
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
*PARTICLE_DOMAIN
    0,    0, 2000
  0.0, 0.0, 0.0, 0.05, 0.05, 0.05
    0,    0,    0,    0,    0,    0
*PARTICLE_AIR
    1
AIR
*OUTPUT_SENSOR
"centre"
    1,   -7, 0.025, 0.025, 0.025,  0.01,    0,    0,    1
*OUTPUT_SENSOR
"corner"
    2,   -7,  0.05,  0.05,  0.05, 0.015
*OUTPUT_SENSOR
"SPH"
    3,   -9, 0.025, 0.025, 0.025
*TIME
   1.0e-5
*OUTPUT
# result states every 10 us, history rows every 1 us, restart dumps every 5 us
   1.0e-5, 1.0e-6, 5.0e-6
*END
