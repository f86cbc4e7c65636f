# A free aluminium plate of 60 x 60 x 10 mm (3 x 3 x 1 hexahedra) is hit by
# a slab of dry soil, 40 x 40 x 10 mm, 600 grains, thrown at it at 20 m/s
# from 5 mm above. No gravity. The plate is the particle contact part; the
# domain's faces are open.
*UNIT_SYSTEM
SI
*COMPONENT_BOX
"Plate"
1, 1, 3, 3, 1, 0
0.02, 0.02, 0.01, 0.08, 0.08, 0.02
*PART
"Plate"
    1,    1
*MAT_ELASTIC
"Aluminium"
    1, 2700.0, 7.0e10, 0.3
*TIME
   6.0e-4
*OUTPUT
   6.0e-4, 2.0e-5, 1.0
*PARTICLE_DOMAIN
  100,    0, 600, 0.3
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    0,    0,    0,    0,    0,    0
*PARTICLE_SOIL
    2
DRY, 5
*GEOMETRY_BOX
    5
  0.03, 0.03, 0.025, 0.07, 0.07, 0.035
*INITIAL_VELOCITY
-7, 2, 0.0, 0.0, -20.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*END
