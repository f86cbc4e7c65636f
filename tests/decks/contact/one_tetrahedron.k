$ One linear tetrahedron, every part against every part: four triangular
$ faces, each one contact face. The analysis type comes with the run
$ (ballistic, 902, for the finer triangle rule).
*UNIT_SYSTEM
SI
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 0.0, 1.0, 0.0
4, 0.0, 0.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4
*PART
"Tetrahedron"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*TIME
1.0e-3
*INCLUDE
analysis_type.inc
*CONTACT
1
100, 0, 100, 0, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*END
