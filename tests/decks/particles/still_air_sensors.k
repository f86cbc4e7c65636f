# Still air in a closed box, 0.2 x 0.2 x 0.1 m, 40,000 particles, sensed by
# sixteen small discrete-particle sensors (radius 15 mm, some 140 particles
# each) on a grid in its mid-plane and a large one (radius 40 mm, some
# 2,700 particles) at its centre. Still air at rest reads its ambient
# pressure: the rows' gas pressure less one atmosphere scatters about 0.
# (cube.inc: 10 us, a history row every 1 us.)
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
*PARTICLE_DOMAIN
    0,    0, 40000
  0.0, 0.0, 0.0, 0.2, 0.2, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*OUTPUT_SENSOR
"centre"
    1,   -7,   0.1,   0.1,  0.05,  0.04
*OUTPUT_SENSOR
    2,   -7,  0.030,  0.030,  0.05, 0.015
*OUTPUT_SENSOR
    3,   -7,  0.030,  0.077,  0.05, 0.015
*OUTPUT_SENSOR
    4,   -7,  0.030,  0.124,  0.05, 0.015
*OUTPUT_SENSOR
    5,   -7,  0.030,  0.171,  0.05, 0.015
*OUTPUT_SENSOR
    6,   -7,  0.077,  0.030,  0.05, 0.015
*OUTPUT_SENSOR
    7,   -7,  0.077,  0.077,  0.05, 0.015
*OUTPUT_SENSOR
    8,   -7,  0.077,  0.124,  0.05, 0.015
*OUTPUT_SENSOR
    9,   -7,  0.077,  0.171,  0.05, 0.015
*OUTPUT_SENSOR
   10,   -7,  0.124,  0.030,  0.05, 0.015
*OUTPUT_SENSOR
   11,   -7,  0.124,  0.077,  0.05, 0.015
*OUTPUT_SENSOR
   12,   -7,  0.124,  0.124,  0.05, 0.015
*OUTPUT_SENSOR
   13,   -7,  0.124,  0.171,  0.05, 0.015
*OUTPUT_SENSOR
   14,   -7,  0.171,  0.030,  0.05, 0.015
*OUTPUT_SENSOR
   15,   -7,  0.171,  0.077,  0.05, 0.015
*OUTPUT_SENSOR
   16,   -7,  0.171,  0.124,  0.05, 0.015
*OUTPUT_SENSOR
   17,   -7,  0.171,  0.171,  0.05, 0.015
*END
