$ One steel hexahedron whose nodes are driven along x at the velocity
$ 1e10 t^2 m/s, a function of time that the set-up tabulates up to the end
$ time (10 us). The run ends with a restart dump; a restart deck with a
$ later end time carries the motion on past it.
*NODE
1, 0, 0, 0
2, 0.01, 0, 0
3, 0.01, 0.01, 0
4, 0, 0.01, 0
5, 0, 0, 0.01
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0.01
8, 0, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
1, 1
*MAT_ELASTIC
1, 7850.0, 2.0e11, 0.3
*FUNCTION
"Rising velocity"
5, 0, 0, 0, 3, 0
1.0e10*t*t
*BC_MOTION
6, 1, 0, 0, 0, 0, 0.0, 0.0
1, 1, 5, 1.0, 0
*TIME
1.0e-5
*OUTPUT
1.0, 1.0e-6, 1.0e-5
*OUTPUT_NODE
0, 1
*END
