// Contact storage: legacy contact interfaces and *CONTACT definitions.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

// Phase 38: contact storage, legacy contact, face flags (with any contact).
void setup_contact_storage() {
  if (entries_of(25) + entries_of(110) > 0) setup_progress(70, "Contact");
}
// Phase 39: *CONTACT definitions and surfaces, face neighbours, free-surface contact data.
void setup_contact_definitions() {}
