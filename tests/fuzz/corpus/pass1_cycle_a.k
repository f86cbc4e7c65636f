$ Includes cycle_b.k, which includes this file again: an include cycle.
*INCLUDE
cycle_b.k
