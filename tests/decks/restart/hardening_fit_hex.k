# Restart of a specimen test: one linear hexahedron as a specimen, measured
# force F(u) = 1000 u (curve 7), simulated force 0 (function 8), elongation
# u(t) = t (curve 9), yield stress 100, length and area 1. The hardening fit
# runs while the specimen yields; restart dumps every 0.3 ms of the 1 ms run.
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
"Specimen"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*CURVE
7
0, 0
1, 1000
*FUNCTION
8
0
*CURVE
9
0, 0
1, 1
*SPECIMEN
1
1, 7, 8, 9, 100.0, 500.0, 1.0, 1.0
0.01, 0
*OUTPUT
# result states every 0.1 ms, history rows every 10 us, restart dumps every 0.3 ms
1.0e-4, 1.0e-5, 3.0e-4
*TIME
1.0e-3
*END
