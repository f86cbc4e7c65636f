# A 1 cm cube (one linear hexahedron, volume 1e-6 m^3) squeezed along z:
# its bottom face starts up at 8 m/s, its top face down at 8 m/s, every
# node held in x and y. Its volume falls at first as 1e-6 - 1.6e-3 t and
# passes 0.999e-6 just before 1 us, while the cube's stiffness slows the
# faces (they turn back at about 1.3 us). The end time is
# function 9: positive once the volume that box 1 (around the cube)
# encloses is below 0.999e-6, or at 0.1 ms at the latest. User curve file
# "volume" records the function; the step is at most 0.1 us.
*UNIT_SYSTEM
SI
*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*SET_NODE
"bottom"
1
1, 2, 3, 4
*SET_NODE
"top"
2
5, 6, 7, 8
*CURVE
"Held"
6
0.0, 0.0
1.0, 0.0
*BC_MOTION
"Sides"
6, 1, 0, 0, 0, 0, 0.0, 0.0
1, 1, 6, 1.0, 0
1, 2, 6, 1.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
*INITIAL_VELOCITY
1, 1, 0.0, 0.0, 8.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*INITIAL_VELOCITY
1, 2, 0.0, 0.0, -8.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*GEOMETRY_BOX
1
-0.001, -0.001, -0.001, 0.011, 0.011, 0.011
*FUNCTION
9
max(0.999e-6 - vol_geo(1), t - 1e-4)
*OUTPUT_USER
"volume"
12, "time", 0, 3
"end", 9, 0
*OUTPUT
1.0e-5, 1.0e-7
*TIME
fcn(9), 0.9, 0, 1.0e-7
*END
