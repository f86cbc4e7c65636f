$ A rigid steel cube of 10 mm (5 x 5 x 5 hexahedra of 2 mm, 216 nodes;
$ part 1) falls at 5 m/s onto a free elastic steel plate of 30 x 30 x 2 mm
$ (6 x 6 x 1 hexahedra of 5 x 5 x 2 mm; part 2) below it: the cube's
$ lowest face lies 0.1 mm above the plate's top face, over its middle, so
$ they meet after 20 us; a *CONTACT between the two parts (automatic
$ penalty stiffness, no friction) slows the cube and throws the plate. The
$ meshes of both parts are written by the test into
$ "rigid_impactor_mesh.inc", the cube's nodes and elements numbered before
$ or after the plate's.
*UNIT_SYSTEM
SI
*INCLUDE
rigid_impactor_mesh.inc
*PART
"Impactor"
1, 1
*PART
"Plate"
2, 2
*MAT_RIGID
"Steel"
1, 7850.0, 2.1e11, 0.3
*MAT_ELASTIC
"Steel"
2, 7850.0, 2.1e11, 0.3
$ the cube falls at 5 m/s
*INITIAL_VELOCITY
6, 1, 0.0, 0.0, -5.0, 0.0, 0.0, 0.0
0, 0, 0, 0, 0, 0
$ cube against plate: friction 0, automatic penalty stiffness, damping 1e-6
*CONTACT
"Cube on plate"
1
6, 1, 6, 2, 0.0, 0.0, 0.0, 0.0
0, 1.0e-6, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*TIME
6.0e-5
$ results at the end only; history every 1 us; no restart dump
*OUTPUT
6.0e-5, 1.0e-6, 1.0
*END
