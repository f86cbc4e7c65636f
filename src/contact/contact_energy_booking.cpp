#include "contact/contact_energy_booking.h"

#include <cstdint>

#include "contact/contact_point_search.h"
#include "contact/contact_update.h"
#include "contact/legacy_interface_step.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "state/contact_state.h"
#include "state/energy_terms.h"

bool rebar_contact_running() { return contact_rebar_option == 1 && rebar_truss_count > 0; }

void book_contact_energies() {
  // Plain double sums in the order of the contact rows, so that a row of
  // "energy.out" and the rows of "contact.out" of the same step agree to
  // the bit.
  ContactEnergies sums;
  for (int32_t k = 1; k <= legacy_contact_count; ++k) {
    const int64_t r0 = ip_cont_rdata + int64_t{k - 1} * legacy_record_width - 1;
    sums.elastic += ra[r0 + legacy_rword::elastic_energy];
    sums.friction += ra[r0 + legacy_rword::friction_work];
    sums.damping += ra[r0 + legacy_rword::damping_work];
  }
  for (int32_t k = 1; k <= contact_count; ++k) {
    sums.elastic += contact_rdat(k, contact_rword::elastic_energy);
    sums.friction += contact_rdat(k, contact_rword::friction_work);
    sums.damping += contact_rdat(k, contact_rword::damping_work);
  }
  // The rebar contact holds the elastic energy of its step only.
  if (rebar_contact_running()) sums.elastic += ra[ip_rebar_cont_rdata + 4];
  energy_terms.contact = sums;
}

void book_contact_damping_after_update() {
  const bool legacy = book_legacy_damping_of_step();
  const bool pairs = book_contact_damping_of_step();
  if (legacy || pairs) book_contact_energies();
}
