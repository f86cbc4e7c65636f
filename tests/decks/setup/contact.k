$ A *CONTACT definition, a feature this build does not have yet.
*NODE
1, 0.0, 0.0, 0.0
*CONTACT
1
*TIME
1.0e-3
*END
