$ Whole numbers of every size in the parameter listing: those below 10000
$ in magnitude in the integer form, larger ones (of either sign) in the
$ real form, never narrowed to 32 bits.
*PARAMETER
small = -7 "a small negative whole number"
big = -1e12 "far below the 32-bit range"
wide = 1e12
*NODE
1, %small, %big, %wide
*END
