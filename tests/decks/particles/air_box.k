# A box of still air, 0.2 x 0.2 x 0.1 m, 8,000 particles: its particles
# carry the air's internal energy p0 V / (gamma - 1), p0 = rho R T / M.
*UNIT_SYSTEM
SI
*INCLUDE
cube.inc
*PARTICLE_DOMAIN
    0,    0, 8000
  0.0, 0.0, 0.0, 0.2, 0.2, 0.1
    0,    0,    0,    0,    0,    0
*PARTICLE_AIR
    1
AIR
*END
