// What deck pass 2 uses of a neighbouring service that is built elsewhere and
// not yet in this build: the script material. It is reached through an entry
// of deck_services, set once at start-up by the owner of the service (and by
// tests).
#pragma once

#include <string_view>

struct DeckServices {
  // Creates the script material from the script at the path (resolved
  // against the folder of the deck that names it).
  void (*script_material_create)(std::string_view script_name) = nullptr;
};

inline DeckServices deck_services;
