$ Run controls with their own values: a time-step scale above 1 (legal but
$ suspicious), output intervals and a dump interval beyond the end time, the
$ MMTONS unit system, an implicit analysis type and a velocity cap.
*NODE
1, 0.0, 0.0, 0.0
*TIME
$ end time, scale, min step, max step, max mass scaling
2.0, 1.2, 0.0, 1.0e-3, 5.0
*OUTPUT
0.5, 0.05, 10.0
*UNIT_SYSTEM
2
*VELOCITY_CAP
100.0, 50.0
*END
