# Every time-history file this build can write, from one small run: a
# block of 2 x 2 x 2 unit linear hexahedra held at z = 0 (prescribed.out),
# stretched along z by the start velocity vz = z, pushed along x on its top
# (load_force.out), pressed on its faces (load_pressure.out), with added
# mass (add_mass.out), a node and an element in the history output
# (node.out, element.out), a sensor (sensor.out), an output section through
# z = 1 (section.out) in a coordinate system (coordinate_system.out) and a
# user curve file; energy.out, part.out and dt.out are always written.
# History rows every 0.5 ms of the 5 ms run; no restart dump.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 2.0, 0.0, 0.0
4, 0.0, 1.0, 0.0
5, 1.0, 1.0, 0.0
6, 2.0, 1.0, 0.0
7, 0.0, 2.0, 0.0
8, 1.0, 2.0, 0.0
9, 2.0, 2.0, 0.0
10, 0.0, 0.0, 1.0
11, 1.0, 0.0, 1.0
12, 2.0, 0.0, 1.0
13, 0.0, 1.0, 1.0
14, 1.0, 1.0, 1.0
15, 2.0, 1.0, 1.0
16, 0.0, 2.0, 1.0
17, 1.0, 2.0, 1.0
18, 2.0, 2.0, 1.0
19, 0.0, 0.0, 2.0
20, 1.0, 0.0, 2.0
21, 2.0, 0.0, 2.0
22, 0.0, 1.0, 2.0
23, 1.0, 1.0, 2.0
24, 2.0, 1.0, 2.0
25, 0.0, 2.0, 2.0
26, 1.0, 2.0, 2.0
27, 2.0, 2.0, 2.0
*ELEMENT_LHEX
1, 1, 1, 2, 5, 4, 10, 11, 14, 13
2, 1, 2, 3, 6, 5, 11, 12, 15, 14
3, 1, 4, 5, 8, 7, 13, 14, 17, 16
4, 1, 5, 6, 9, 8, 14, 15, 18, 17
5, 1, 10, 11, 14, 13, 19, 20, 23, 22
6, 1, 11, 12, 15, 14, 20, 21, 24, 23
7, 1, 13, 14, 17, 16, 22, 23, 26, 25
8, 1, 14, 15, 18, 17, 23, 24, 27, 26
*PART
"Block"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*SET_NODE
"z = 0"
1
1, 2, 3, 4, 5, 6, 7, 8
9
*SET_NODE
"z = 1"
2
10, 11, 12, 13, 14, 15, 16, 17
18
*SET_NODE
"z = 2"
3
19, 20, 21, 22, 23, 24, 25, 26
27
*INITIAL_VELOCITY
1, 2, 0.0, 0.0, 1.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*INITIAL_VELOCITY
1, 3, 0.0, 0.0, 2.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*CURVE
"Held"
6
0.0, 0.0
1.0, 0.0
*CURVE
"Constant"
5
0.0, 1.0
1.0, 1.0
# node set 1 held along z (velocity 0)
*BC_MOTION
"Bottom"
1, 1, 0, 0, 0, 0, 0.0, 0.0
1, 3, 6, 1.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
# node set 3, force along x, curve 5, scale 1000
*LOAD_FORCE
"Push"
1, 3, 1, 5, 1000.0
# all parts, curve 5, scale 1000
*LOAD_PRESSURE
"Press"
100, 0, 5, 1000.0, 0.0, 0.0, 0
0, 0.0
# all parts, 100 kg spread by nodal mass
*ADD_MASS
"Ballast"
3, 100, 0, 100.0, 0
*COORDINATE_SYSTEM_FIXED
"Mid-plane"
1, 1.0, 1.0, 1.0, 0, 0
1.0, 0.0, 0.0, 0.0, 1.0, 0.0
*OUTPUT_SECTION
"Mid-plane"
1, 6, 1, 1, 0.0, 0
*OUTPUT_SENSOR
"Centre"
1, 1, 1.0, 1.0, 1.5
*FUNCTION
8
10*t
*OUTPUT_USER
"work"
12, "time", 0, 3
"work", 8, 0
*OUTPUT_NODE
0, 27
*OUTPUT_ELEMENT
4, 8
*OUTPUT
1.0e-3, 5.0e-4, 1.0
*TIME
5.0e-3
*END
