# Water shock tube: two blocks of water (fluid material 2, 1000 kg/m3,
# bulk modulus 2.25 GPa: sound speed c = 1500 m/s, no viscosity) meet
# head-on at x = 0 with +-15 m/s (0.01 c). One lattice of SPH-type
# particles fills the tube, 56 x 3 x 3 points 1 mm apart (the planes
# x = +-0.5 mm face each other across the meeting plane). The walls of the
# tube are the faces y0, y1, z0, z1 of the domain box with code 1: they
# reflect, and hold the water as its mirror image beyond them would, so
# the water slides along them without friction and cannot widen: each
# layer across the tube moves as one, the state of a plane wave, and the
# width of the tube does not matter (the same run with 11 x 11 points
# across gives the same readings to three digits). The ends are open
# (code 0): the blocks move away from them, and a reflecting end would
# hold the water back as its mirror image beyond it, sending a wave of
# tension in from each end that reaches the fronts before the run ends.
# The left block moves at +15 m/s, the right one at -15 m/s.
# Linear acoustics: the water between the two fronts, which leave the
# meeting plane at c, stands still at p = rho c v = 22.5 MPa. The run ends
# at 20 us, when the fronts are 30 mm from the plane (the ends of the
# blocks 27.5 mm). SPH sensors follow particles on the axis of the tube:
# 1 to 4 at 0.5 and 2.5 mm from the meeting plane, 5 and 6 at 20.5 mm. A
# sensor's row at a time holds the particle's position at that time and
# the pressure the particle update computed from it.
# The run needs a solid element: a soft cube well outside the domain,
# which does not limit the time step.
*UNIT_SYSTEM
SI
*NODE
    1,   1.00,   1.00,   1.00
    2,   1.01,   1.00,   1.00
    3,   1.01,   1.01,   1.00
    4,   1.00,   1.01,   1.00
    5,   1.00,   1.00,   1.01
    6,   1.01,   1.00,   1.01
    7,   1.01,   1.01,   1.01
    8,   1.00,   1.01,   1.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Soft"
    1, 1000.0, 1.0e5, 0.3
*MAT_FLUID
"Water"
    2, 1000.0, 2.25e9, 0.0, -1.0e9
*TIME
   2.0e-5
*OUTPUT
   2.0e-5, 2.0e-7, 1.0
*PARTICLE_DOMAIN
    0,    0,  504
 -0.028, 0.0, 0.0, 0.028, 0.003, 0.003
    0,    1,    1,    0,    1,    1
*PARTICLE_SPH
    1
2, 1
*GEOMETRY_BOX
    1
 -0.028, 0.0, 0.0, 0.028, 0.003, 0.003
*GEOMETRY_BOX
    2
 -0.028, 0.0, 0.0, 0.0, 0.003, 0.003
*GEOMETRY_BOX
    3
  0.0, 0.0, 0.0, 0.028, 0.003, 0.003
*INITIAL_VELOCITY
    9,    2,  15.0,  0.0,  0.0, 0, 0, 0
    0,    0,    0,    0,    0,    0
*INITIAL_VELOCITY
    9,    3, -15.0,  0.0,  0.0, 0, 0, 0
    0,    0,    0,    0,    0,    0
*OUTPUT_SENSOR
"near the plane"
    1,   -9,  0.0005,  0.0015,  0.0015
*OUTPUT_SENSOR
"near the plane"
    2,   -9, -0.0005,  0.0015,  0.0015
*OUTPUT_SENSOR
"near the plane"
    3,   -9,  0.0025,  0.0015,  0.0015
*OUTPUT_SENSOR
"near the plane"
    4,   -9, -0.0025,  0.0015,  0.0015
*OUTPUT_SENSOR
"20.5 spacings from the plane"
    5,   -9,  0.0205,  0.0015,  0.0015
*OUTPUT_SENSOR
"20.5 spacings from the plane"
    6,   -9, -0.0205,  0.0015,  0.0015
*END
