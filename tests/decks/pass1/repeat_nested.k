$ Outer block of 2 cycles; inside it a conditional on the cycle and a
$ nested block of 2 cycles. r1 is the cycle of the outer block.
*NODE
~repeat 2
~if r1=1
1, 1.0, 0.0, 0.0
~else
2, 2.0, 0.0, 0.0
~end_if
~REPEAT 2
3, 3.0, 0.0, 0.0
~end_repeat
~end_repeat
4, 4.0, 0.0, 0.0
