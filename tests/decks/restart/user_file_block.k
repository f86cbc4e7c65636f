# Restart of a run with a user output file: the block of driven_block.k
# (top nodes driven up by the velocity ramp of curve 5, bottom held) with
# *OUTPUT_USER file "Drive_1.out" of the time and the ramp, a row at every
# history output time. Restart dumps every 0.3 ms of the 1 ms run.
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
"z = 2"
2
19, 20, 21, 22, 23, 24, 25, 26
27
# velocity ramp 0 to 2 m/s over the run
*CURVE
5
0.0, 0.0
1.0e-3, 2.0
*BC_MOTION
# node set 2: velocity (kind 1) along z from curve 5
1, 2, 0, 0, 0, 0, 0.0, 0.0
1, 3, 5, 1.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
*BC_MOTION
# node set 1: velocity 0 along z
1, 1, 0, 0, 0, 0, 0.0, 0.0
1, 3, 5, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
0, 0, 0, 0.0, 0
*OUTPUT_USER
"Drive"
1, "time", 0, 3
"velocity", 5, 0
*OUTPUT
# result states every 0.1 ms, history rows every 10 us, restart dumps every 0.3 ms
1.0e-4, 1.0e-5, 3.0e-4
*OUTPUT_NODE
0, 27
*TIME
1.0e-3
*END
