$ A rigid-body joint, a feature this build does not have yet.
*NODE
1, 0.0, 0.0, 0.0
*RIGID_BODY_JOINT
1
1, 1, 1, 2, 1, 0, 0, 0
0, 0, 0, 0, 0, 0, 0, 0, 0
0, 0, 0, 0, 0, 0, 0, 0, 0
*END
