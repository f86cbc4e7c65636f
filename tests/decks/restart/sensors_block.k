# Restart of a run with output sensors: a unit linear hexahedron (x 0..1)
# beside a unit cube of five linear tetrahedra (x 1..2), one part, starting
# with the velocity field vx = x. Sensor 1 in the hexahedron, sensor 2 in the
# tetrahedra, sensor 3 in a frame turned 90 degrees about z. Restart dumps
# every 0.3 ms.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 2.0, 0.0, 0.0
4, 0.0, 1.0, 0.0
5, 1.0, 1.0, 0.0
6, 2.0, 1.0, 0.0
7, 0.0, 0.0, 1.0
8, 1.0, 0.0, 1.0
9, 2.0, 0.0, 1.0
10, 0.0, 1.0, 1.0
11, 1.0, 1.0, 1.0
12, 2.0, 1.0, 1.0
*ELEMENT_LHEX
10, 1, 1, 2, 5, 4, 7, 8, 11, 10
*ELEMENT_LTET
21, 1, 2, 3, 5, 8
22, 1, 3, 6, 5, 12
23, 1, 3, 8, 9, 12
24, 1, 5, 8, 12, 11
25, 1, 3, 5, 8, 12
*PART
"Block"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*SET_NODE
"x = 1"
1
2, 5, 8, 11
*SET_NODE
"x = 2"
2
3, 6, 9, 12
*INITIAL_VELOCITY
1, 1, 1.0, 0.0, 0.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*INITIAL_VELOCITY
1, 2, 2.0, 0.0, 0.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*COORDINATE_SYSTEM_FIXED
"Turned"
5, 0.0, 0.0, 0.0, 0, 0
0.0, 1.0, 0.0, -1.0, 0.0, 0.0
*OUTPUT_SENSOR
"Centre of the hexahedron"
1, 1, 0.5, 0.5, 0.5
*OUTPUT_SENSOR
2, 1, 1.6, 0.3, 0.4
*OUTPUT_SENSOR
"Turned frame"
3, 1, 0.5, -0.5, 0.5, 0.0, 5, 1
*OUTPUT
# result states every 0.1 ms, history rows every 10 us, restart dumps every 0.3 ms
1.0e-4, 1.0e-5, 3.0e-4
*TIME
1.0e-3
*END
