$ Two steel cubes 0.1 apart along z, joined by a *CONTACT definition whose
$ thermal function (third integer of card 4) gives a conductance of 1e6
$ W/m^2K at any pressure. Both cubes conduct (c 500, k 50); the upper cube
$ is held at 100 degrees and falls at 20 m/s on the lower one, which starts
$ at 0. Heat moves only while the cubes touch.
*UNIT_SYSTEM
SI
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
11, 0.0, 0.0, 1.1
12, 1.0, 0.0, 1.1
13, 1.0, 1.0, 1.1
14, 0.0, 1.0, 1.1
15, 0.0, 0.0, 2.1
16, 1.0, 0.0, 2.1
17, 1.0, 1.0, 2.1
18, 0.0, 1.0, 2.1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
*PART
"Lower cube"
1, 1
*PART
"Upper cube"
2, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3, 0, 4
*PROP_THERMAL
"Steel heat"
4, 0.0, 500.0, 50.0, 0.0, 0.0, 0.0, 1
$ part 2 moves down
*INITIAL_VELOCITY
6, 2, 0.0, 0.0, -20.0, 0, 0, 0
0, 0, 0, 0, 0, 0
*CONTACT
1
6, 1, 6, 2, 0.0, 0.0, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 8, 0.0, 0, 0
*FUNCTION
8
1.0e6
*CURVE
"Hot"
10
0.0, 100.0
1.0, 100.0
*BC_TEMPERATURE
"hot upper cube"
6, 2, 10, 1.0, 0.0, 0.0
*TIME
1.0e-2
*OUTPUT
$ default result and history intervals; no restart dump
0, 0, 1.0
*END
