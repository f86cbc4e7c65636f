$ Conditions that combine two comparisons of parameters with "&".
$ mesh = 2 and refine = 1: the first branch holds, the second ~if does not.
*PARAMETER
mesh = 2
refine = 1
*NODE
~IF %mesh=2 & %refine=1
1, 1.0, 0.0, 0.0
~else_if %mesh=2
2, 2.0, 0.0, 0.0
~else
3, 3.0, 0.0, 0.0
~end_if
~if %mesh=2 & %refine=0
4, 4.0, 0.0, 0.0
~else
5, 5.0, 0.0, 0.0
~end_if
