$ Main deck of the card-reader error test: two good nodes, then an include
$ whose third node has a letter in a coordinate field.
*NODE
1,0,0,0
2,1,0,0
*END
