// *CHANGE_P-ORDER: the elements of an element set, a part, a part set or all
// parts (optionally only those whose corner centroid lies inside a
// geometry) get the requested family of their shape and the given order:
//
//   order   tetrahedron   hexahedron   prism
//     1       1 tetl        2 hexl       7 pril
//     2       3 tetq        4 hexq       8 priq
//     3       5 tetc        6 hexc       9 pric
//
// Only elements of a linear or quadratic keyword family (1, 2, 3, 4, 7, 8)
// change; cubic elements and shells keep theirs. Only field 3 of
// ip_element_u2i changes here; the recount and the sort move the elements.
// The run report gets "[ CHANGE POLYNOMIAL ORDER ]" with one block per
// entry. Every input error is fatal and names the entry.
#pragma once

void change_polynomial_order();
