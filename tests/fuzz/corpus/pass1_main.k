$ Top-level deck: an include with a folder part, a title and one
$ transformation card; the included file includes a sibling by bare name.
*NODE
1, 0.0, 0.0, 0.0
*INCLUDE
"wing part"
sub/part.k
1, 0.0, 0.0, 5.0
*NODE
9, 1.0, 1.0, 1.0    # trailing note is dropped
*INCLUDE
sub/part.k
