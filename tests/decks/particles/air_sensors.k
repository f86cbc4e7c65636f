# Still air in a closed box, 0.2 x 0.2 x 0.1 m, 2,000 particles, with two
# discrete-particle sensors: one following the flow at the centre, one on
# a corner of the box (it samples an eighth of its sphere), and an SPH
# sensor with no SPH-type particle to follow; result states at 0 and 10 us
# carry the particle fields.
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
*PARTICLE_DOMAIN
    0,    0, 2000
  0.0, 0.0, 0.0, 0.2, 0.2, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*OUTPUT_SENSOR
"centre"
    1,   -7,   0.1,   0.1,  0.05,  0.04,    0,    0,    1
*OUTPUT_SENSOR
"corner"
    2,   -7,   0.0,   0.0,   0.0,  0.06
*OUTPUT_SENSOR
"no SPH-type particle to follow"
    3,   -9,   0.1,   0.1,  0.05
*END
