# A heat-affected zone initial state: the material history update it needs
# is not part of this build, so the run stops with a clear message.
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
*INITIAL_STATE_HAZ
6, 1, 6, 1, 0, 0
*TIME
1.0e-3
*END
