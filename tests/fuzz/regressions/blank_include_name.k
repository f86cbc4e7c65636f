$ an include whose file-name line is blank
*INCLUDE

*END
