// The result-variable name table of a result writer: the names of all
// result quantities in their fixed order, each its own text of at most 40
// characters, and the slots by which the block writers choose the text they
// write. The list holds 163 texts and 162 slots:
//
// Two names occur twice in the list. "Damage" keeps two slots: the
// connector and rebar blocks use the first copy (the third name), the
// element blocks the later one; both read "Damage". "Effective plastic
// strain" has one slot, which refers to the later copy; the earlier copy is
// kept in the list but no slot refers to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t result_variable_name_count = 163;

class ResultVariableNames {
 public:
  ResultVariableNames();

  // Every name in creation order.
  const std::vector<std::string>& names() const { return names_; }
  // The list position (0-based) the slot of a name refers to; -1 for a text
  // that has no slot. "Damage" gives the element blocks' slot.
  int32_t slot(std::string_view text) const;
  // The name of a slot; the empty name for a text without one.
  const std::string& name(std::string_view text) const;
  // The first "Damage", the slot of the connector and rebar blocks.
  int32_t connector_damage_slot() const { return 2; }
  const std::string& connector_damage() const { return names_[2]; }

 private:
  std::vector<std::string> names_;
  std::string empty_;
};
