// The one list of run-state variables outside the work arrays that a
// continued run reads. The restart dump writes them and reads them back
// through this list only, so a variable added here is kept by both.
//
// Four groups, each one record of the dump: the double-precision variables,
// the integer (and other fixed-size) variables, the variables kept as text
// (random generator states), each text with its length, and the lists whose
// length follows the model (per-face flags, names, value lists), each list
// with its byte count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// A list of variable length, kept as its bytes. restore() refuses bytes that
// cannot be such a list (a size that is not a whole number of entries).
struct RunStateList {
  const char* name;
  std::string (*save)();
  bool (*restore)(std::string_view bytes);
};

std::span<const RunStateList> run_state_lists();

// Total bytes of a group's record.
size_t run_state_bytes(std::span<const RunStateBlock> blocks);
