// Weld seams from *WELD (command code 72): along the path of a node set,
// where two plates meet, a weld cross-section of 3, 7 or 4 points is built
// at every path node on the plate surfaces, stations are spread along the
// path, and the nodes and hexahedra of the seam are written as a keyword
// deck "weld.k" in the output folder. Weld generation is a pre-processing
// step: the run then ends (exit code 0). Node and element numbers continue
// above the model's largest IDs.
#pragma once

// Needs the face table, face normals, exterior flags, node normals and the
// node-to-element lists. Never returns; a file that cannot be written and
// a path node without a plate face nearby end the run with exit code 1.
[[noreturn]] void generate_welds();
