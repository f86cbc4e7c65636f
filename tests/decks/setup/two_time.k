$ Two *TIME commands: the second, whose entry stands on line 9, is refused.
*NODE
1, 0.0, 0.0, 0.0
*TIME
1.0e-3
*NODE
2, 1.0, 0.0, 0.0
*TIME
2.0e-3
*END
