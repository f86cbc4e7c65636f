$ Names a file that does not exist.
*INCLUDE
no_such_file.k
