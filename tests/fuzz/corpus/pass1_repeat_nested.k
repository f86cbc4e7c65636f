$ Outer block of 2 cycles; inside it a conditional on the cycle and a
$ nested block of 2 cycles. The test's evaluator reads "cycle==N" as a
$ comparison with the current outer cycle.
*NODE
~repeat 2
~if cycle==1
1, 1.0, 0.0, 0.0
~else
2, 2.0, 0.0, 0.0
~end_if
~REPEAT 2
3, 3.0, 0.0, 0.0
~end_repeat
~end_repeat
4, 4.0, 0.0, 0.0
