# The twin of water_tank.k for the SPH module: the same water (1000 kg/m3,
# bulk modulus 2.4e5 Pa) as 6 x 3 x 12 particles 10 mm apart, the same
# tank (0.06 x 0.03 x 0.2 m) as the SPH domain, the same gravity and end
# time. The module's box lattice puts its end particles on the faces of
# the geometry, so the geometry spans the particles' centres (half a
# spacing inside the water's faces) and the spacings are chosen so that
# its counts trunc(L / d + 0.01) are 6, 3 and 12.
*UNIT_SYSTEM
SI
*PART
"Water"
    1,    1
*MAT_FLUID
# material id, density, bulk modulus, viscosity, pressure cut-off
    1, 1000.0, 2.4e5, 0.0, 0.0
*GEOMETRY_BOX
"water"
    1, 0
    0.005, 0.005, 0.005, 0.055, 0.025, 0.115, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"tank"
    2, 0
    0.0, 0.0, 0.0, 0.06, 0.03, 0.2, 0.0, 0.0
    0.0
*SPH_FLUID
# contact type, id, formulation, speed limit, domain, contact time scale, mode
    0, 0, 1, 0.0, 2, 0.0, 0
# part, geometry, dx, dy, dz, alpha, beta, option
    1, 1, 0.00833333, 0.00666667, 0.00916667, 0.0, 0.0, 0.0
*LOAD_GRAVITY
"Gravity"
3, 5, 0, 0
*CURVE
"g"
5
0.0, 9.81
10.0, 9.81
*TIME
   0.62
*OUTPUT
   0.31, 0.01, 1.0
*END
