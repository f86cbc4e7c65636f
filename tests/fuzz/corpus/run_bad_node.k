# A node card whose x coordinate is not a number (line 4).
*NODE
1, 0.0, 0.0, 0.0
2, abc, 0.0, 0.0
*END
