# A C4 slab of 0.1 x 0.02 x 0.02 m filling the whole domain, 4,000
# particles, lit at the centre of its end x = 0 at time 0.
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
*PARTICLE_DOMAIN
    0,    0, 4000
  0.0, 0.0, 0.0, 0.1, 0.02, 0.02
    0,    0,    0,    0,    0,    0
*PARTICLE_HE
    1
C4
*PARTICLE_DETONATION
   10
  0.0, 0.01, 0.01, 0.0
*END
