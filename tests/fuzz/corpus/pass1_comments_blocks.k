# Comment lines, a brace block and in-line comments.
*NODE
{
  1, 0.0, 0.0, 0.0   dropped: inside the block
  {
  nested block, dropped too
  }
}
5, "a # in quotes stays", 0.0   # this note goes
   *node
6, 1.0, 2.0, 3.0
