// Checks of a restart dump's contents against the model it describes, made
// once the dump is read back and before anything of it is used: the pointer
// slots, the model's counts against the room of the segments they size, the
// indices that lead from element to node, part, material, material type and
// history block, the history layout, and every real of the run state and of
// the work arrays.
#pragma once

#include <string>

// The first fault found, naming the record (and segment or variable) that
// holds it, or an empty text.
std::string dump_contents_fault();
