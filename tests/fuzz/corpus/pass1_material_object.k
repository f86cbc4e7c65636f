$ A material object: title, name line (material 7, calibration 2, revision
$ 3) and one parameter line; then an ordinary keyword.
*MAT_OBJECT
"steel plate"
"S355-plate", 7, 2, 3
thickness = 12.5, LENGTH
*PART
1, 1, 7
