$ A side naming a part set that does not exist: " Empty set", which ends
$ even a pre-processing run.
*INCLUDE
two_cubes_base.inc
*CONTACT
11
7, 77, 6, 2, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*END
