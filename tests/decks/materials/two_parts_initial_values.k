# Two parts of two Johnson-Cook steel hexahedra each along x (part 1: x 0
# to 20 mm, part 2: x 20 to 40 mm); part 2 moves at 10 m/s and stretches
# the elements at the joint beyond yield. Part 2 is also
# part set 5, the box geometry 3 and the geometry set 4. The command under
# test comes from "entity_command.k"; function 7 is 0.25 everywhere.
# Element output of all four elements, a row at 0 and every 1 us to 20 us.
*UNIT_SYSTEM
SI
*NODE
1, 0.00, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.02, 0.0, 0.0
4, 0.03, 0.0, 0.0
5, 0.04, 0.0, 0.0
6, 0.00, 0.01, 0.0
7, 0.01, 0.01, 0.0
8, 0.02, 0.01, 0.0
9, 0.03, 0.01, 0.0
10, 0.04, 0.01, 0.0
11, 0.00, 0.0, 0.01
12, 0.01, 0.0, 0.01
13, 0.02, 0.0, 0.01
14, 0.03, 0.0, 0.01
15, 0.04, 0.0, 0.01
16, 0.00, 0.01, 0.01
17, 0.01, 0.01, 0.01
18, 0.02, 0.01, 0.01
19, 0.03, 0.01, 0.01
20, 0.04, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 7, 6, 11, 12, 17, 16
2, 1, 2, 3, 8, 7, 12, 13, 18, 17
3, 2, 3, 4, 9, 8, 13, 14, 19, 18
4, 2, 4, 5, 10, 9, 14, 15, 20, 19
*PART
1, 1
*PART
2, 1
*MAT_JC
1, 7850, 2e11, 0.3, 0, 0, 0, 0
3e8, 5e8, 0.3, 0, 0, 300, 1800, 1
*SET_PART
5
2
*GEOMETRY_BOX
3
0.0195, -0.001, -0.001, 0.041, 0.011, 0.011
*SET_GEOMETRY
4
3
*FUNCTION
7
0.25
*INCLUDE
entity_command.k
*INITIAL_VELOCITY
6, 2, 10.0, 0.0, 0.0, 0.0, 0.0, 0.0
0, 0, 0, 0, 0, 0
*OUTPUT_ELEMENT
4, 1
4, 2
4, 3
4, 4
*TIME
2.0e-5
*OUTPUT
1.0e-5, 1.0e-6, 1.0
*END
