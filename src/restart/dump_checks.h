// Checks of a restart dump's contents against the model it describes, made
// once the dump is read back and before anything of it is used: the pointer
// slots, the command tables and the model's counts against the room of the
// segments they size, the indices that lead from element to node, part,
// material, material type, history block, face and edge, the face and edge
// tables, the node lists of constraints, springs and ties, the contact
// surfaces, the element groups, the curve records, the history layout, and
// every real of the run state and of the work arrays. They do not rely on
// the checksums: a dump whose checksums match damaged contents is refused
// all the same.
#pragma once

#include <string>

// The first fault found, naming the record (and segment or variable) that
// holds it, or an empty text.
std::string dump_contents_fault();
