$ Line 3 names the file that is still open at the enclosing level.
*INCLUDE
cycle_a.k
