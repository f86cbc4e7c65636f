// What deck reading uses of neighbouring services that are built elsewhere:
// the script material (pass 2) and the check of an included file (pass 1).
// They are reached through entries of deck_services, set once at start-up by
// the owner of the service (and by tests).
#pragma once

#include <string>
#include <string_view>

struct DeckServices {
  // Creates the script material from the script at the path (resolved
  // against the folder of the deck that names it).
  void (*script_material_create)(std::string_view script_name) = nullptr;
  // Looks at a file an *INCLUDE names before it is read (the main program
  // stops the run when it is a file the run writes).
  void (*include_check)(const std::string& path) = nullptr;
};

inline DeckServices deck_services;
