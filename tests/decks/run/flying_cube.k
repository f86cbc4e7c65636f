# One elastic linear hexahedron flying free: every node starts with the
# velocity (2, -1, 0.5) and nothing acts on it, so its kinetic energy
# (1/2 7850 5.25 = 20606.25) and the energy balance stay constant.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
100, 0, 2.0, -1.0, 0.5, 0, 0, 0
0, 0, 0, 0, 0, 0
*TIME
1.0e-3
*OUTPUT
# default result and history intervals; no restart dump
0, 0, 1.0
*END
