$ Wrap-up (*WRAP_UP), a keyword no part of this build carries out.
*NODE
1, 0.0, 0.0, 0.0
*WRAP_UP
1
*END
