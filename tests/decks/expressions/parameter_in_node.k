$ A deck parameter used in the bracket expressions of a node card.
$ pitch is 1.5 * 2 = 3, so node 7 lies at x = 6, z = 4. width carries a
$ unit tag after its description: a length.
*PARAMETER
pitch = 1.5*2   "node pitch"
width = 10      "plate width", LENGTH
*NODE
7, [%pitch*2], 0.0, [%pitch+1]
