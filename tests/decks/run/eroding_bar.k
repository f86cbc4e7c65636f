# A bar of four unit steel cubes (7850 kg each) along x: the three of part
# "Eroding" are eroded at the first step after time 0 (erosion time step 1 s,
# above any element step), the fourth is kept. The eroded mass is three
# quarters of the model's mass.
*NODE
1, 0, 0, 0
2, 1, 0, 0
3, 2, 0, 0
4, 3, 0, 0
5, 4, 0, 0
6, 0, 1, 0
7, 1, 1, 0
8, 2, 1, 0
9, 3, 1, 0
10, 4, 1, 0
11, 0, 0, 1
12, 1, 0, 1
13, 2, 0, 1
14, 3, 0, 1
15, 4, 0, 1
16, 0, 1, 1
17, 1, 1, 1
18, 2, 1, 1
19, 3, 1, 1
20, 4, 1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 7, 6, 11, 12, 17, 16
2, 1, 2, 3, 8, 7, 12, 13, 18, 17
3, 1, 3, 4, 9, 8, 13, 14, 19, 18
4, 2, 4, 5, 10, 9, 14, 15, 20, 19
*PART
"Eroding"
1, 1, 0, 0.0, 0.0, 1.0
*PART
"Kept"
2, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*TIME
3.0e-4
*OUTPUT
1.0e-4, 1.0e-5, 1.0
*END
