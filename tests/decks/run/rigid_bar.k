$ A free rigid steel bar, 10 x 10 mm in section, along x, moving at 1 m/s
$ along x with nothing acting on it, 1 ms in steps of at most 1 us. No
$ symmetry plane: the bar moves freely, its displacement is v t = 1 mm at
$ the end. Its mesh, a row of hexahedra of 10 mm, one cross-section of four
$ nodes every 10 mm, is written by the test into "rigid_bar_mesh.inc"
$ (part 1), so that the bar can have any node count.
*UNIT_SYSTEM
SI
*INCLUDE
rigid_bar_mesh.inc
*PART
"Bar"
1, 1
*MAT_RIGID
"Steel"
1, 7850.0, 2.1e11, 0.3
$ the whole bar at 1 m/s along x
*INITIAL_VELOCITY
6, 1, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0
0, 0, 0, 0, 0, 0
*TIME
1.0e-3, 0.0, 0.0, 1.0e-6
$ results at the end only; history every 0.1 ms; no restart dump
*OUTPUT
1.0e-3, 1.0e-4, 1.0
*END
