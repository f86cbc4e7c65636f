# Parts, equations of state and sets without a mesh: what set-up reports
# for them before any element exists.
*MAT_ELASTIC
1,7800,2e11,0.3
# Equations of state given out of ID order.
*EOS_GRUNEISEN
30,1.5
*EOS_GRUNEISEN
10,2.5
*EOS_GRUNEISEN
20,3.5
# One card, two parts (3 and 5); thickness 0; geometric erosion strain 0,
# volumetric 1e-30.
*PART
"Plate"
5 3     ,1,0,0.0,45.0,1e-9,0.0,1e-30
*PART
"-no title-"
12,1,20
# Part 3 twice and removed once: the set holds part 5 only.
*SET_PART
"first set"
1
3
3
-3
5
# No member lines: an empty part set.
*SET_PART
2
# Only blank members: empty, but no "Empty set" error.
*SET_NODE
7
0,0
*SET_ELEMENT
"no elements"
8
0
*TIME
1.0e-3
*END
