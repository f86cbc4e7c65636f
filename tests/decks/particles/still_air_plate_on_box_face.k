# Still air in a closed box (every face reflects), 0.05 x 0.1 x 0.1 m, and a
# fixed plate one element thick standing on the box's far face x = 0.05:
# 2 mm of 1 x 3 x 3 hexahedra over the corner [0, 0.06] x [0, 0.06] of that
# face, so that its sides (y = 0.06 and z = 0.06) meet the box's face and a
# slot of air lies beside them. The plate's back face lies in the box's
# face: no air can get between them. 20,000 particles of the built-in AIR
# (1.2 kg/m3 at 293 K); the plate's nodes are all fixed and its material
# soft, so that its step does not limit the particles'. The plate is the
# particle contact. The run lasts some 200 collision times.
*PARAMETER
count = 20000
end = 2.0e-3
*UNIT_SYSTEM
SI
*COMPONENT_BOX
"Plate"
1, 1, 1, 3, 3, 0
0.048, 0.0, 0.0, 0.05, 0.06, 0.06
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
  0.0, 0.0, 0.0, 0.05, 0.1, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*TIME
   %end
*OUTPUT
   [0.1*%end], [0.02*%end], 1.0
*END
