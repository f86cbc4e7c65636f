// The contact's entry in the energy ledger (state/energy_terms.h).
#pragma once

// Books the structure contact's energies of the step into
// energy_terms.contact: the elastic energy of the step and the friction and
// damping work of the run, summed over the legacy interfaces, the *CONTACT
// definitions and the rebar contact in that order, from their records.
// Called by the time loop once the contact threads have joined, in every
// step, so that "energy.out" reads the ledger and never the rows of
// "contact.out".
void book_contact_energies();

// The damping work of the step's contacts along the step's own
// displacement (the second half of each contact's damping work, after the
// half the contact phase booked), into the contact records and the ledger.
// Called by the time loop once the position update has moved the nodes and
// the rows of the step are staged, before any restart dump.
void book_contact_damping_after_update();

// True when the rebar contact runs in this model (its segments exist only
// then): the rebar option is on and the model has rebar trusses.
bool rebar_contact_running();
