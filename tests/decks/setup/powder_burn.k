$ Powder burn (*POWDER_BURN), a feature this build does not have yet.
*NODE
1, 0.0, 0.0, 0.0
*POWDER_BURN
1, 0, 0, 0, 0, 0, 0, 0
0.0
*END
