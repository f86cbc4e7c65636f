$ A particle domain, a feature this build does not have yet.
*NODE
1, 0.0, 0.0, 0.0
*PARTICLE_DOMAIN
1
0
0
0
*END
