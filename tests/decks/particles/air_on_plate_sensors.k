# Air streaming at 1000 m/s along x onto a free aluminium plate: the air
# fills a closed box of 0.1 m (every face reflects), 3,000 particles,
# around a plate of 2 x 60 x 60 mm (1 x 4 x 4 hexahedra) at x = 0.06 m,
# which is the particle contact (all parts). The gas impacts push the
# plate to about 10 m/s. A sensor sits at the centre of the plate's front
# face, and node 1 (the front face's corner at y = z = 0.02 m) is in the
# node history.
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
*INITIAL_VELOCITY
-7, 1, 1000.0, 0.0, 0.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*OUTPUT_SENSOR
"front centre"
    1,    1,   0.06,  0.05,  0.05
*OUTPUT_NODE
0, 1
*TIME
   1.0e-4
*OUTPUT
   1.0e-4, 5.0e-6, 1.0
*END
