$ Two unit cubes 0.1 apart: part 1 against part 2 one way, untitled,
$ given stiffness, times, damping, offsets and edge angle.
*INCLUDE
two_cubes_base.inc
*CONTACT
1
6, 1, 6, 2, 0.3, 1.0e9, 0.001, 0.5
1, 0.2, 0, 0, 0.01, 0.02, 0.03
0, 0, 0, 30.0, 1, 1
*END
