$ Two blocks side by side: part 1, a unit cube of density 3000 from x = 0 to
$ 1, and part 2, of density 3500 from x = 1 to 3 (volume 2, mass 7000). The
$ four nodes of the shared face at x = 1 (2, 3, 6, 7) take 30 % of their
$ lumped mass from part 1; the total mass is 10000. Node set 1 holds
$ the shared nodes, node set 2 every node; function 7 is 2 x + 1. The
$ initial velocities of each test follow this mesh.
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
9, 3.0, 0.0, 0.0
10, 3.0, 1.0, 0.0
11, 3.0, 0.0, 1.0
12, 3.0, 1.0, 1.0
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
2, 3500.0, 2.0e11, 0.3
*SET_NODE
1
2, 3, 6, 7
*SET_NODE
2
1, 2, 3, 4, 5, 6, 7, 8
9, 10, 11, 12
*FUNCTION
7
2*x+1
*TIME
1.0e-3
