$ Second level of nesting.
*NODE
4, 0.0, 0.0, 3.0
