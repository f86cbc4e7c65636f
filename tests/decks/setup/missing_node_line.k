$ The last element card names its nodes on a following line that never
$ comes (the file ends): reported, and the deck check goes on.
*NODE
1, 0.0, 0.0, 0.0
*TIME
1.0e-3
*ELEMENT_SOLID
1, 1
