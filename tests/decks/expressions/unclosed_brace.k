$ A brace block opened on line 4 and never closed: everything after it
$ would be dropped unseen.
*NODE
{
1, 0.0, 0.0, 0.0
*PART
