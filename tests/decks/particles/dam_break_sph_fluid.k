# The twin of dam_break.k for the SPH module: the same column (a = 0.1 m,
# 2 a high, 0.03 m thick) as 10 x 3 x 20 particles 10 mm apart, the same
# water (1000 kg/m3, bulk modulus 1.962e5 Pa), the same tank (0.6 x 0.03 x
# 0.25 m) as the SPH domain, the same gravity, end time and result states.
# The module's box lattice puts its end particles on the faces of the
# geometry, so the geometry spans the particles' centres (half a spacing
# inside the column's faces) and the spacings are chosen so that its
# counts trunc(L / d + 0.01) are 10, 3 and 20.
*UNIT_SYSTEM
SI
*PART
"Water"
    1,    1
*MAT_FLUID
# material id, density, bulk modulus, viscosity, pressure cut-off
    1, 1000.0, 1.962e5, 0.0, 0.0
*GEOMETRY_BOX
"column"
    1, 0
    0.005, 0.005, 0.005, 0.095, 0.025, 0.195, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"tank"
    2, 0
    0.0, 0.0, 0.0, 0.6, 0.03, 0.25, 0.0, 0.0
    0.0
*SPH_FLUID
# contact type, id, formulation, speed limit, domain, contact time scale, mode
    0, 0, 1, 0.0, 2, 0.0, 0
# part, geometry, dx, dy, dz, alpha, beta, option
    1, 1, 0.009, 0.00666667, 0.0095, 0.0, 0.0, 0.0
*LOAD_GRAVITY
"Gravity"
3, 5, 0, 0
*CURVE
"g"
5
0.0, 9.81
10.0, 9.81
*TIME
   0.2
*OUTPUT
   0.005, 0.005, 1.0
*END
