$ The block of placed_block.inc placed twice: once moved by 1 m along x,
$ once turned by 90 degrees about z (axes (0,1,0) and (-1,0,0)) and moved by
$ 1 m along y, with node and element IDs raised by 100 and part IDs by 1.
$ written_twice.k holds the same two blocks written out by hand; both decks
$ must give the same histories.
*INCLUDE
placed_block.inc
0, 0, 0, 0, 0, 0, 0, 0
0, 0, 0, 1.0, 0.0, 0.0
*INCLUDE
placed_block.inc
0, 0, 0, 100, 100, 1, 0, 0
0, 0, 0, 0.0, 1.0, 0.0
0, 1, 0, -1, 0, 0
*PART
"Right"
1, 1
*PART
"Upper"
2, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*INITIAL_VELOCITY
$ all parts spin at 100 rad/s about the z-axis through the origin
100, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 100.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*TIME
1.0e-3
*OUTPUT
1.0e-3, 1.0e-4, 1.0
*OUTPUT_NODE
0, 12
*OUTPUT_NODE
0, 112
*END
