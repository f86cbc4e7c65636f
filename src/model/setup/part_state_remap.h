// Part state remap (*REMAP): the mechanical state of a source part is
// carried over to a target part that fills the same region with another
// mesh: integration-point stresses, history values and deformation
// gradients (stored as the target's initial deformation gradient) from the
// nearest source integration point, and node velocities interpolated in the
// source element that holds the node. The effective plastic strain (and
// position 2 of the creep material) is interpolated from nodal averages
// instead, which smooths it.
#pragma once

#include <cstdint>

struct RemapEntry {
  int32_t source_part = 0;  // internal part indices
  int32_t target_part = 0;
  bool velocities = false;
  bool stresses = false;
  bool history = false;
  bool gradients = false;
};

// Every *REMAP entry in input order; an unknown part, or a source part
// without solid elements, is an input error of the entry.
void init_remap();

// One entry; the source part must have solid elements.
void remap_state(const RemapEntry& entry);
