// The component stand-ins (element processing, contact, particles) are
// placeholders until their device code exists: they plan and
// allocate small device blocks, keep what they are handed and note every
// call in this journal, in the order the calls arrive, so that the order in
// which the solver drives its components can be checked. The conjugate
// gradient, a real component, journals its jobs too.
#pragma once

#include <mutex>
#include <string>
#include <vector>

inline std::mutex component_journal_lock;
inline std::vector<std::string> component_journal;

inline void journal(const std::string& line) {
  std::lock_guard<std::mutex> guard(component_journal_lock);
  component_journal.push_back(line);
}

inline std::vector<std::string> journal_lines() {
  std::lock_guard<std::mutex> guard(component_journal_lock);
  return component_journal;
}

inline void journal_clear() {
  std::lock_guard<std::mutex> guard(component_journal_lock);
  component_journal.clear();
}
