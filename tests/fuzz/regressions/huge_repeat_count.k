~repeat 2000000000
*NODE
1, 0.0, 0.0, 0.0
~end_repeat
*END
