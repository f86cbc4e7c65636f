$ A steel block of 20 mm (2 x 2 x 2 hexahedra, z 25 to 45 mm) falls at
$ 50 m/s onto the side of an exact cylinder of radius 20 mm lying along y
$ (a *COMPONENT_CYLINDER without divisions: a cone record of the held part
$ "Cone"). The cone contact pushes the block's outer nodes back out; the
$ block bounces off and its penalty energy shows as contact elastic energy,
$ so the energy balance stays at the block's 78.5 J. History every 5 us;
$ node 1 is a lower corner of the block.
*COMPONENT_BOX
"Block"
1, 1, 2, 2, 2, 0
-0.01, -0.01, 0.025, 0.01, 0.01, 0.045
*COMPONENT_CYLINDER
"Cone"
2, 2, 0, 0
0.0, -0.05, 0.0, 0.0, 0.05, 0.0, 0.02
*PART
"Block"
1, 1
*PART
"Cone"
2, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
100, 0, 0.0, 0.0, -50.0, 0.0, 0.0, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*CONTACT
1
100, 0, 100, 0, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*TIME
2.0e-4
*OUTPUT
2.0e-4, 5.0e-6, 1.0
*OUTPUT_NODE
0, 1
*END
