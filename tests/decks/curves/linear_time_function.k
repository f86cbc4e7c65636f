$ A straight line of time, tabulated over the run (end time 1): two pairs,
$ the last at the end time. Function 6 calls it before set-up has placed
$ its pairs, which must read as no pairs rather than whatever lies in
$ front of the pair table.
*FUNCTION
"Line"
5, 0, 0, 0, 3, 0
2*t+1
*FUNCTION
"Calls the line"
6
fcn(5,t)+1
*END
