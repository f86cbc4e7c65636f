$ Curves, functions, a table, a map and a path, read by both deck passes
$ and set up as the model set-up does.
*CURVE
"Pull"
42, 2.0, 3.0, 3, 10
0, 0
1, 1
*CURVE
7
0, 2
1, 2
3, 0
*FUNCTION
"Ramp"
5, 0, 0, 0, 3, 5
2*t+1
*FUNCTION_STATIC
9
X*10
*OUTPUT_USER
Crush
1, length, 7, 0
*TABLE
"Friction"
8, 3, 0
1, 2, 3
4, 5, 6
*MAP
2, 2, 2
0, 1, 2, 3
*PATH
4
0, 0, 0
1, 0, 0
*END
