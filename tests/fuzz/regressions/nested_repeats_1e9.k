~repeat 10
~repeat 10
~repeat 10
~repeat 10
~repeat 10
~repeat 10
~repeat 10
~repeat 10
~repeat 10
*NODE
1, 0.0, 0.0, 0.0
~end_repeat
~end_repeat
~end_repeat
~end_repeat
~end_repeat
~end_repeat
~end_repeat
~end_repeat
~end_repeat
*END
