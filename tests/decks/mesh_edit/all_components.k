$ One component of each meshed kind (box, cylinder, solid pipe with prisms at
$ its axis, a 120-degree sphere slice with prisms at its axis, a bolt with
$ its nut and washers), all moving
$ at one velocity: the motion is rigid, so the kinetic energy stays
$ 1/2 m v^2 and no strain energy appears.
*COMPONENT_BOX
"Box"
1, 1, 2, 2, 2, 0
0.0, 0.0, 0.0, 0.02, 0.02, 0.02
*COMPONENT_CYLINDER
"Rod"
2, 2, 2, 2
0.05, 0.0, 0.0, 0.05, 0.0, 0.04, 0.01
*COMPONENT_PIPE
"Solid pipe"
3, 3, 2, 6, 2, 0, 0
0.1, 0.0, 0.0, 0.1, 0.04, 0.0, 0.0, 0.01
*COMPONENT_SPHERE
"Slice"
4, 4, 4, 3, 0, 120
0.2, 0.0, 0.0, 0.02
*COMPONENT_BOLT
"Joint"
5, 5, 5, 5, 5, 0, 0
0.01, 0.03, 0.02, 0.002
*PART
"Bolt"
5, 1
*PART
"Box"
1, 1
*PART
"Rod"
2, 1
*PART
"Pipe"
3, 1
*PART
"Slice"
4, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
100, 0, 3.0, -4.0, 12.0, 0.0, 0.0, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*TIME
2.0e-5
*OUTPUT
2.0e-5, 2.0e-6, 1.0
*END
