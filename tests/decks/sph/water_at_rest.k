# Water at rest on a floor: a layer 1.2 x 1.2 m wide and 0.4 m deep of SPH
# particles (0.1 m lattice: 12 x 12 points, 4 layers at z = 0.057, 0.171,
# 0.286 and 0.4) on the symmetry plane z = 0, whose mirror particles are the
# floor, under gravity 9.81 along -z. Sound speed 150 m/s (bulk modulus
# 2.25e7), artificial viscosity 1 to settle the start's acoustic waves.
# Pressure sensors 1 to 4 over the four layers in the middle of the layer,
# away from its edges, which collapse some 0.25 m inward by the end.
# History every 2 ms.
*UNIT_SYSTEM
SI
*PART
"Water"
    1, 1
*MAT_FLUID
    1, 1000.0, 2.25e7, 0.0, 0.0
*GEOMETRY_BOX
"layer"
    1, 0
    0.0, 0.0, 0.0, 1.2, 1.2, 0.4, 0.0, 0.0
    0.0
*SPH_FLUID
    0, 0, 1, 0.0, 0, 0.0, 0
    1, 1, 0.1, 0.0, 0.0, 1.0, 0.0, 0.0
*BC_SYMMETRY
    3, 0, 0, 0, 0.0
*GEOMETRY_BOX
"layer 1"
    2, 0
    0.45, 0.45, 0, 0.75, 0.75, 0.1, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"layer 2"
    3, 0
    0.45, 0.45, 0.12, 0.75, 0.75, 0.22, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"layer 3"
    4, 0
    0.45, 0.45, 0.23, 0.75, 0.75, 0.34, 0.0, 0.0
    0.0
*GEOMETRY_BOX
"layer 4"
    5, 0
    0.45, 0.45, 0.35, 0.75, 0.75, 0.5, 0.0, 0.0
    0.0
*SPH_SENSOR_PRESSURE
    1, 2
    2, 3
    3, 4
    4, 5
*CURVE
"Earth"
    5
    0.0, 9.81
    1.0, 9.81
*LOAD_GRAVITY
"Gravity"
    3, 5, 0, 0
*TIME
    0.12
*OUTPUT
    1.0, 2.0e-3, 1.0
*END
