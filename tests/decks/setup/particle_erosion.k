$ Particle erosion (*PERODE), a feature this build does not have yet.
*NODE
1, 0.0, 0.0, 0.0
*PERODE
1, 0, 0, 0
0.0
0
*END
