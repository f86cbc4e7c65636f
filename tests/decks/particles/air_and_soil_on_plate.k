# Air streaming at 1000 m/s along x onto a free aluminium plate, as in
# air_on_plate.k, with a block of soil (sub-domain 2, dry sand) thrown at
# the plate's centre at 100 m/s: gas impacts and soil contact load the
# same faces in the same steps.
*UNIT_SYSTEM
SI
*COMPONENT_BOX
"Plate"
1, 1, 1, 4, 4, 0
0.06, 0.02, 0.02, 0.062, 0.08, 0.08
*PART
"Plate"
    1,    1
*MAT_ELASTIC
"Aluminium"
    1, 2700.0, 7.0e10, 0.3
*PARTICLE_DOMAIN
  100,    0, 3000
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*PARTICLE_SOIL
    2
DRY, 5
*GEOMETRY_BOX
    5
  0.045, 0.04, 0.04, 0.055, 0.06, 0.06
*INITIAL_VELOCITY
-7, 2, 100.0, 0.0, 0.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*INITIAL_VELOCITY
-7, 1, 1000.0, 0.0, 0.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*TIME
   1.0e-4
*OUTPUT
   1.0e-4, 5.0e-6, 1.0
*END
