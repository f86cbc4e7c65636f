$ Included file: the node on line 5 is malformed ("x" is no number).
*NODE
10,0,0,0
# a comment line between cards still counts as a line
11,1,x,0
