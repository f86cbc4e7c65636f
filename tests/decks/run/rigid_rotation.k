# Rigid rotation of one linear hexahedron (a 10 mm steel cube) by 90
# degrees about the z-axis in 1.5708 ms (1000 rad/s): each column of two
# nodes follows the exact circle through displacement functions (motion
# kind 2) in x and y, z held. The trigonometric functions take degrees:
# 57295.78 t is 1000 t radians in degrees. The element must see no strain:
# its internal energy stays at round-off against a kinetic energy of
# 0.19625 J.
*NODE
    1, -0.005, -0.005, 0.00
    2,  0.005, -0.005, 0.00
    3,  0.005,  0.005, 0.00
    4, -0.005,  0.005, 0.00
    5, -0.005, -0.005, 0.01
    6,  0.005, -0.005, 0.01
    7,  0.005,  0.005, 0.01
    8, -0.005,  0.005, 0.01
*ELEMENT_SOLID
    1,    1,  1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
    1,    1
*MAT_ELASTIC
"Steel"
    1, 7850.0, 2.1e11, 0.3
*SET_NODE
   10
    1, 5
*FUNCTION
   20
-0.005*(cos(57295.77951308232*t)-1)+0.005*sin(57295.77951308232*t)
*FUNCTION
   21
-0.005*sin(57295.77951308232*t)-0.005*(cos(57295.77951308232*t)-1)
*SET_NODE
   11
    2, 6
*FUNCTION
   22
0.005*(cos(57295.77951308232*t)-1)+0.005*sin(57295.77951308232*t)
*FUNCTION
   23
0.005*sin(57295.77951308232*t)-0.005*(cos(57295.77951308232*t)-1)
*SET_NODE
   12
    3, 7
*FUNCTION
   24
0.005*(cos(57295.77951308232*t)-1)-0.005*sin(57295.77951308232*t)
*FUNCTION
   25
0.005*sin(57295.77951308232*t)+0.005*(cos(57295.77951308232*t)-1)
*SET_NODE
   13
    4, 8
*FUNCTION
   26
-0.005*(cos(57295.77951308232*t)-1)-0.005*sin(57295.77951308232*t)
*FUNCTION
   27
-0.005*sin(57295.77951308232*t)+0.005*(cos(57295.77951308232*t)-1)
*BC_MOTION
    1,   10,    3,    0,    0,    0,  0.0,  0.0
    2,    1,   20,  1.0,    0
    2,    2,   21,  1.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   11,    3,    0,    0,    0,  0.0,  0.0
    2,    1,   22,  1.0,    0
    2,    2,   23,  1.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   12,    3,    0,    0,    0,  0.0,  0.0
    2,    1,   24,  1.0,    0
    2,    2,   25,  1.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*BC_MOTION
    1,   13,    3,    0,    0,    0,  0.0,  0.0
    2,    1,   26,  1.0,    0
    2,    2,   27,  1.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
    0,    0,    0,  0.0,    0
*TIME
   1.5707963e-3, 0.9
*OUTPUT
   1.0, 1.0e-5, 1.0
*OUTPUT_NODE
    0,    3
*END
