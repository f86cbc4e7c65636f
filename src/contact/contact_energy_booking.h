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

// True when the rebar contact runs in this model (its segments exist only
// then): the rebar option is on and the model has rebar trusses.
bool rebar_contact_running();
