# A water column of 0.4 x 0.2 x 0.3 m in a tank of 1.0 x 0.2 x 0.6 m: SPH
# particles on a 0.1 m lattice, 4 x 3 x 4 points spanning the column end to
# end (spacings 0.1333, 0.1, 0.1), Classic formulation, the tank as domain.
*PART
"Water"
    1,    1
*MAT_FLUID
# material id, density, bulk modulus, viscosity, pressure cut-off
    1, 1000.0, 2.25e9, 0.0, 0.0
*GEOMETRY_BOX
"column"
    1, 0
    0.0, 0.0, 0.0, 0.4, 0.2, 0.3, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"tank"
    2, 0
    -0.05, -0.05, -0.05, 1.0, 0.25, 0.6, 0.0, 0.0
    0.0
*SPH_FLUID
# contact type, id, formulation, speed limit, domain, contact time scale, mode
    0, 0, 1, 0.0, 2, 0.0, 0
# part, geometry, dx, dy, dz, alpha, beta, option
    1, 1, 0.1, 0.0, 0.0, 0.0, 0.0, 0.0
*TIME
    1.0e-3
*END
