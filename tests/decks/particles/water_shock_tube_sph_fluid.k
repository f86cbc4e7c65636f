# The water shock tube of water_shock_tube.k for the SPH module: two
# *SPH_FLUID particle sets, one per block, with the particle domain's
# counts. The module's lattice spans each box end to end: a 28 x 11 x 11 mm
# box with dx = 1 mm holds 28 x 11 x 11 points, 28/27 mm apart along the
# tube and 1.1 mm across it; the planes x = +-0.5 mm face each other across
# the meeting plane. The left block (part 1) moves at +15 m/s, the right one (part 2)
# at -15 m/s: 0.01 c of water with bulk modulus 2.25 GPa. Pressure sensors
# average the particles of small boxes on the axis of the tube: 1 to 4 at
# x = +-0.5 and +-2.5 mm, 5 and 6 at +-20.5 mm (each holds one particle).
*UNIT_SYSTEM
SI
*PART
"Left block"
    1,    1
*PART
"Right block"
    2,    1
*MAT_FLUID
# material id, density, bulk modulus, viscosity, pressure cut-off
    1, 1000.0, 2.25e9, 0.0, -1.0e9
*GEOMETRY_BOX
"left block"
    1, 0
 -0.0285, 0.0, 0.0, -0.0005, 0.011, 0.011, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"right block"
    2, 0
  0.0005, 0.0, 0.0, 0.0285, 0.011, 0.011, 0.0, 0.0
    0.0
*SPH_FLUID
# contact type, id, formulation, speed limit, domain, contact time scale, mode
    0, 0, 1, 0.0, 0, 0.0, 0
# part, geometry, dx, dy, dz, alpha, beta, option
    1, 1, 0.001, 0.0, 0.0, 0.0, 0.0, 0.0
    2, 2, 0.001, 0.0, 0.0, 0.0, 0.0, 0.0
*INITIAL_VELOCITY
    6,    1,  15.0,  0.0,  0.0, 0, 0, 0
    0,    0,    0,    0,    0,    0
*INITIAL_VELOCITY
    6,    2, -15.0,  0.0,  0.0, 0, 0, 0
    0,    0,    0,    0,    0,    0
*GEOMETRY_BOX
"sensor 1"
   11, 0
  0.0001, 0.0051, 0.0051, 0.0009, 0.0059, 0.0059, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 2"
   12, 0
 -0.0009, 0.0051, 0.0051, -0.0001, 0.0059, 0.0059, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 3"
   13, 0
  0.0021, 0.0051, 0.0051, 0.0029, 0.0059, 0.0059, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 4"
   14, 0
 -0.0029, 0.0051, 0.0051, -0.0021, 0.0059, 0.0059, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 5"
   15, 0
  0.0201, 0.0051, 0.0051, 0.0209, 0.0059, 0.0059, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 6"
   16, 0
 -0.0209, 0.0051, 0.0051, -0.0201, 0.0059, 0.0059, 0.0, 0.0
    0.0
*SPH_SENSOR_PRESSURE
    1,   11
    2,   12
    3,   13
    4,   14
    5,   15
    6,   16
*TIME
   2.0e-5
*OUTPUT
   2.0e-5, 2.0e-7, 1.0
*END
