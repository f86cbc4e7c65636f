$ No *TIME and no *OUTPUT; two *ANALYSIS_TYPE commands of an explicit type
$ (901, forming) are accepted, the first one counting.
*NODE
1, 0.0, 0.0, 0.0
*ANALYSIS_TYPE
901
*ANALYSIS_TYPE
903
*END
