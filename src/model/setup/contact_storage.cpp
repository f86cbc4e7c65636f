// Contact storage: the per-node contact results shared by both contact
// kinds, legacy contact interfaces and *CONTACT definitions, face neighbours.
#include <algorithm>

#include "contact/contact_state.h"
#include "database/model_counts.h"
#include "database/presizing.h"
#include "model/setup/physics_counts.h"
#include "model/setup/set_phase_support.h"
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"
#include "model/setup_counts.h"
#include "numerics/topology/face_neighbours.h"
#include "report/input_errors.h"

namespace {

constexpr int32_t code_contact_legacy = 25;
constexpr int32_t code_contact = 110;
constexpr int32_t code_contact_particle = 58;
constexpr int32_t message_multiple_commands = 20;

}  // namespace

// Phase 38: per-node contact results, legacy contact interfaces, refined
// interface faces.
void setup_contact_storage() {
  wear_active = 0;
  const int64_t n = n_nodes;
  db_presize_contact(1, entries_of(code_contact), 0);
  for (const char* name : {"ip_node_nfric", "ip_node_tfric", "ip_node_fricenrg"}) create_segment(name, "s", n);
  // One block of n values per interface of the larger contact kind, plus one.
  const int64_t blocks = std::max(legacy_contact_count, contact_count) + int64_t{1};
  for (const char* name : {"ip_cont_pressure", "ip_cont_friction", "ip_cont_fricenrg"})
    create_segment(name, "s", blocks * n);
  if (legacy_contact_count + contact_count > 0) setup_progress(70, "Contact");
  if (legacy_contact_count > 0 || entries_of(code_contact_legacy) > 0) stop_unavailable("*CONTACT_LEGACY (contact)");
}

// Phase 39: *CONTACT definitions and surfaces, face neighbours, the
// free-surface contact record of *CONTACT_PARTICLE.
void setup_contact_definitions() {
  if (contact_count > 0 || entries_of(code_contact) > 0) stop_unavailable("*CONTACT (contact)");
  build_face_neighbours();
  contact_dt_limit = 1e20;
  free_node_contact = 0;
  // A second particle contact would switch the feature off without a word:
  // it is refused at the second entry.
  if (entries_of(code_contact_particle) > 1)
    input_error(code_contact_particle, 2, 1, 0, message_multiple_commands, 1);
  if (entries_of(code_contact_particle) == 1) stop_unavailable("*CONTACT_PARTICLE (particle contact)");
}
