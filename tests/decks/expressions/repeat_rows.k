$ Rows of nodes built by nested repeats. Each outer cycle (r1) sets the
$ row height y and a limit from its cycle number; the inner block (r2)
$ keeps only the nodes whose column stays below the row's limit:
$ row 1 (limit 3) gets nodes 101 and 102, row 2 (limit 2) node 201.
*PARAMETER
rows = 2
~repeat %rows
*PARAMETER
y = 10*r1
limit = 4 - r1
*NODE
~repeat 3
~if r2 < %limit
[100*r1 + r2], [r2], [%y], 0.0
~end_if
~end_repeat
~end_repeat
