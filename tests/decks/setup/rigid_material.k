$ A rigid material, a feature this build does not have yet.
*NODE
1, 0.0, 0.0, 0.0
*MAT_RIGID
"Plate"
3, 7850.0
*END
