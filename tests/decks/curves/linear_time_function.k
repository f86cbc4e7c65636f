$ A straight line of time, tabulated over the run (end time 1): two pairs,
$ the last at the end time. Function 6 calls it before set-up has placed
$ its pairs, which must read as no pairs rather than whatever lies in
$ front of the pair table. Function 7 calls itself (it reads its own last
$ value) and function 8 calls 6, which calls 5: no cycle, set-up goes on.
*FUNCTION
"Line"
5, 0, 0, 0, 3, 0
2*t+1
*FUNCTION
"Calls the line"
6
fcn(5,t)+1
*FUNCTION
"Calls itself"
7
fcn(7,t)+1
*FUNCTION
"Calls a caller"
8
fcn(6,t)*2
*END
