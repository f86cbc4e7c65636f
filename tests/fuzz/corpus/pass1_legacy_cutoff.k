$ The last element's node line is missing: the file ends after line 4.
*ELEMENT_SOLID
7, 1
