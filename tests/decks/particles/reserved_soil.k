# An air box of 0.1 m with 1,000 particles, and a second steel cube (part 2,
# one element of 10 mm) whose failed elements will become soil particles:
# its 40 "Discrete particles" are reserved as soil slots behind the air,
# radius 0.1 cbrt(element volume) = 1 mm, mass 8 rho r^3.
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
*PARTICLE_DOMAIN
    0,    0, 1000
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    0,    0,    0,    0,    0,    0
*PARTICLE_AIR
    1
AIR
*PART
"Cube 2"
    2,  1, 0, 0, 0, 0, 0, 0, 40
*NODE
 11, 2.0, 2.0, 2.0
 12, 2.01, 2.0, 2.0
 13, 2.01, 2.01, 2.0
 14, 2.0, 2.01, 2.0
 15, 2.0, 2.0, 2.01
 16, 2.01, 2.0, 2.01
 17, 2.01, 2.01, 2.01
 18, 2.0, 2.01, 2.01
*ELEMENT_SOLID
 2, 2, 11, 12, 13, 14, 15, 16, 17, 18
*END
