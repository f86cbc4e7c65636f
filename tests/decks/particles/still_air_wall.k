# Still air in a closed box (every face reflects) against a fixed plate
# that forms its far face: the air fills 0.025 x 0.1 x 0.1 m, 10,000
# particles of the built-in AIR (1.2 kg/m3 at 293 K), and the plate, 2 mm
# of 1 x 4 x 4 hexahedra over the whole face x = 0.025, is the particle
# contact. The particles inside the plate are taken out at set-up, so the
# air in front of it holds its density. The plate's nodes are all fixed
# and its material is soft, so that its step does not limit the
# particles'. Over a time t the air gives the plate the normal impulse
# p A t of its pressure p; the run ends after some 90 collision times of
# the particles.
*PARAMETER
count = 10000
end = 1.0e-3
*UNIT_SYSTEM
SI
*COMPONENT_BOX
"Plate"
1, 1, 1, 4, 4, 0
0.025, 0.0, 0.0, 0.027, 0.1, 0.1
*PART
"Plate"
    1,    1
*MAT_ELASTIC
"Plate"
    1, 7850.0, 2.1e9, 0.3
*BC_MOTION
    6,    1,    7,    0
*PARTICLE_DOMAIN
    6,    1, %count
  0.0, 0.0, 0.0, 0.027, 0.1, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*TIME
   %end
*OUTPUT
   [0.1*%end], [0.02*%end], 1.0
*END
