$ One input error per *CONTACT entry, each at its card and field: an
$ unknown part (titled entry: the cards move one line down), an unknown
$ initial geometry, an unknown on-the-fly geometry, unknown wear, thermal
$ and friction functions, and a contact ID given twice.
*INCLUDE
two_cubes_base.inc
*CONTACT
"Unknown part"
10
6, 99, 6, 2, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*CONTACT
12
6, 1, 6, 2, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 55, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*CONTACT
13
6, 1, 6, 2, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 0, 56, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*CONTACT
14
6, 1, 6, 2, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
66, 0, 67, 0.0, 0, 0
*CONTACT
15
6, 1, 6, 2, crv(68), 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*CONTACT
14
6, 1, 100, 0, 0.0, 1.0e9, 0.0, 0.0
0, 0.0, 0, 0, 0.0, 0.0, 0.0
0, 0, 0, 0.0, 0, 0
*END
