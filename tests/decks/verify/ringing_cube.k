# One elastic hexahedron, 10 mm a side, pulled apart along x by an initial
# velocity field (0 m/s at x = 0, 50 m/s at x = 10 mm: 0.9375 J) with no
# support: it rings between stretch and squeeze for 60 us at 0.7 of its
# critical step, some five steps a period. Nothing acts on it from outside,
# so the balance of energy.out stays at its first value.
*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"cube"
1, 1
*MAT_ELASTIC
"matrix"
1, 1500.0, 1e9, 0.3
*INITIAL_VELOCITY
  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 0.0
    0.0, 0.0, 0.0,  5000.0, 0.0, 0.0
*TIME
   6.0e-5, 0.7
*OUTPUT
   1.0e-6, 5.0e-7, 1.0
*END
