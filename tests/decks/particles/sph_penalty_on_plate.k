# Water (fluid material 2, 1000 kg/m3, bulk modulus 2.2 GPa) as 64
# SPH-type particles, a 20 mm cube 2 mm above a free aluminium plate of
# 60 x 60 x 10 mm (3 x 3 x 1 hexahedra), thrown down at 20 m/s. The
# second *VORTEQ value 1 chooses the penalty contact of SPH-type
# particles: the plate (all parts) pushes each particle out by a spring on
# its penetration, with no friction and no damping: the water is slowed
# and the plate pushed down.
# No gravity; the domain's faces are open.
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
*MAT_FLUID
"Water"
    2, 1000.0, 2.2e9
*PARTICLE_DOMAIN
  100,    0,   64
  0.0, 0.0, 0.0, 0.1, 0.1, 0.1
    0,    0,    0,    0,    0,    0
*PARTICLE_SPH
    1
2, 3
*GEOMETRY_BOX
    3
  0.04, 0.04, 0.022, 0.06, 0.06, 0.042
*INITIAL_VELOCITY
-7, 1, 0.0, 0.0, -20.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*VORTEQ
0.0, 1.0
*TIME
   4.0e-4
*OUTPUT
   4.0e-4, 4.0e-6, 1.0
*END
