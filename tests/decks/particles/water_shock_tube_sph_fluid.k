# The water shock tube of water_shock_tube.k for the SPH module: two
# *SPH_FLUID particle sets, one per block, on a cubic lattice 1 mm apart
# (the planes x = +-0.5 mm face each other across the meeting plane). The
# left block (part 1) moves at +15 m/s, the right one (part 2) at -15 m/s:
# 0.01 c of water with bulk modulus 2.25 GPa.
#
# The particle-domain deck's walls reflect: the water beyond them is its
# mirror image, every layer across the tube moves as one and three
# particles across do. This module reflects at one plane only, its
# symmetry plane (*BC_SYMMETRY type 2: y = 0, ghost particles mirror the
# rows within 4 h of it); its other faces are free. Water with a free face
# beside the compressed region is relieved from it at c, and with 11 x 11
# particles across the blocks did not stop at all: the water left
# sideways. So the tube is wide and the run short: the sensors lie on the
# symmetry plane (y = 0.5 mm, z = 0), 25 mm from the free faces at
# y = 24.5 mm and z = +-25 mm, and the run ends at 15 us, before the
# relief from those faces reaches them (22.5 mm and a smoothing length).
# Ahead of it the water around the sensors is the plane wave of the
# particle-domain deck. A lattice spans its box end to end (across y from
# half a spacing off the plane); a spacing asked a little below 1 mm gives
# the count that puts the particles 1 mm apart: 24 x 25 x 51 per block,
# 12,240 ghosts. The blocks end at 23.5 mm: the fronts, at 22.5 mm by the
# end, do not reach them.
#
# The pair viscosity is alpha = 1, beta = 0 (the sets' fields 6 and 7).
# With the module's default, 0.1 and 0.5, the lattice rings between 0.63
# and 1.42 rho c v behind the fronts, its short waves, slower than c,
# trail the front so that it passes rho c v / 2 at 20.5 mm 5.1 % after
# d / c, and the leapfrog books energy where the acceleration jumps (the
# internal energy's work takes the predicted velocity): energy.out's
# balance gains 2.2e-3 of the kinetic energy by 15 us (3.8e-4 at half the
# step). With alpha = 1 the readings stay between 0.84 and 1.16, the front
# passes 4.2 % late and the balance holds 1.0e-4.
#
# Pressure sensors average the particles of small boxes: 1 to 4 at
# x = +-0.5 and +-2.5 mm, 5 and 6 at +-20.5 mm, each holding one particle.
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
*BC_SYMMETRY
    2, 0, 0, 0, 0.0
*GEOMETRY_BOX
"left block"
    1, 0
 -0.0235, 0.0, -0.025, -0.0005, 0.0245, 0.025, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"right block"
    2, 0
  0.0005, 0.0, -0.025, 0.0235, 0.0245, 0.025, 0.0, 0.0
    0.0
*SPH_FLUID
# contact type, id, formulation, speed limit, domain, contact time scale, mode
    0, 0, 1, 0.0, 0, 0.0, 0
# part, geometry, dx, dy, dz, alpha, beta, option
    1, 1, 0.00095, 0.00097, 0.00097, 1.0, 0.0, 0.0
    2, 2, 0.00095, 0.00097, 0.00097, 1.0, 0.0, 0.0
*INITIAL_VELOCITY
    6,    1,  15.0,  0.0,  0.0, 0, 0, 0
    0,    0,    0,    0,    0,    0
*INITIAL_VELOCITY
    6,    2, -15.0,  0.0,  0.0, 0, 0, 0
    0,    0,    0,    0,    0,    0
*GEOMETRY_BOX
"sensor 1"
   11, 0
   0.0001, 0.0001, -0.0004,   0.0009, 0.0009, 0.0004, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 2"
   12, 0
  -0.0009, 0.0001, -0.0004,  -0.0001, 0.0009, 0.0004, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 3"
   13, 0
   0.0021, 0.0001, -0.0004,   0.0029, 0.0009, 0.0004, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 4"
   14, 0
  -0.0029, 0.0001, -0.0004,  -0.0021, 0.0009, 0.0004, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 5"
   15, 0
   0.0201, 0.0001, -0.0004,   0.0209, 0.0009, 0.0004, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"sensor 6"
   16, 0
  -0.0209, 0.0001, -0.0004,  -0.0201, 0.0009, 0.0004, 0.0, 0.0
    0.0
*SPH_SENSOR_PRESSURE
    1,   11
    2,   12
    3,   13
    4,   14
    5,   15
    6,   16
*TIME
   1.5e-5
*OUTPUT
   1.5e-5, 2.0e-7, 1.0
*END
