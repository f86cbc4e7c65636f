$ A material library command with material ID 12.
*MAT_LIBRARY
"AL6061-T6", 12
*PART
1, 1, 12
