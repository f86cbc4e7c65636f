// The one list of run-state variables outside the work arrays that a
// continued run reads. The restart dump writes them and reads them back
// through this list only, so a variable added here is kept by both.
//
// Three groups, each one record of the dump: the double-precision variables,
// the integer (and other fixed-size) variables, and the variables kept as
// text (random generator states), each text with its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct RunStateBlock {
  const char* name;
  void* data;
  size_t bytes;
};

struct RunStateText {
  const char* name;
  std::string (*save)();
  bool (*restore)(const std::string&);
};

std::span<const RunStateBlock> run_state_reals();
std::span<const RunStateBlock> run_state_integers();
std::span<const RunStateText> run_state_texts();

// Total bytes of a group's record.
size_t run_state_bytes(std::span<const RunStateBlock> blocks);
