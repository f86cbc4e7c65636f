$ Two unit cubes side by side: part 1 (density 3000) from x = 0 to 1, part 2
$ (density 7000) from x = 1 to 2. The four nodes of the shared face at x = 1
$ (2, 3, 6, 7) take 30 % of their lumped mass from part 1. Node set 1 holds
$ the shared nodes, node set 2 every node. The initial velocities of each
$ test follow this mesh.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
9, 2.0, 0.0, 0.0
10, 2.0, 1.0, 0.0
11, 2.0, 0.0, 1.0
12, 2.0, 1.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 2, 9, 10, 3, 6, 11, 12, 7
*PART
"Light"
1, 1
*PART
"Heavy"
2, 2
*MAT_ELASTIC
"Light"
1, 3000.0, 2.0e11, 0.3
*MAT_ELASTIC
"Heavy"
2, 7000.0, 2.0e11, 0.3
*SET_NODE
1
2, 3, 6, 7
*SET_NODE
2
1, 2, 3, 4, 5, 6, 7, 8
9, 10, 11, 12
*TIME
1.0e-3
