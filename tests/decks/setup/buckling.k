$ A buckling analysis (type 4). Without a subtype the type comes from the
$ first real, which also gives the number of modes (4); then part set 2, at
$ most 200 iterations, mode parameter 1, tolerance 1e-6.
*NODE
1, 0.0, 0.0, 0.0
*ANALYSIS_TYPE
4, 2, 200, 1, 1.0e-6
*END
