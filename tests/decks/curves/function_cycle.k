$ Functions 20 and 21 call each other: no value can be computed for either.
$ Set-up must refuse the deck naming function 20, where the cycle starts,
$ rather than recurse without end.
*FUNCTION
"First of the cycle"
20
fcn(21,t)+1
*FUNCTION
"Second of the cycle"
21
fcn(20,t)*2
*END
