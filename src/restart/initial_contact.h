// Contact that existed at a state output, handed over to the run that reads
// the state deck: *INITIAL_CONTACT cards for the contact points of *CONTACT
// definitions and *INITIAL_CONTACT_LEGACY cards for the slave nodes of
// legacy interfaces, written into the state deck and read back at set-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DeckFile;

// The *INITIAL_CONTACT block: every contact point in contact whose face and
// touched face have all six nodes (split representatives) marked.
void write_initial_contact(DeckFile& deck, const std::vector<int32_t>& marks);
// The *INITIAL_CONTACT_LEGACY block: the slave nodes in contact of the
// interfaces acting now, whose master face corners are all marked.
void write_initial_contact_legacy(DeckFile& deck, const std::vector<int32_t>& marks);

// Puts the *INITIAL_CONTACT entries into the contact point data: the entry
// names a point of one contact face (its number within the face and the
// face's three nodes) and the face it touches. A face is found by the same
// first node, the same smallest node and the same node sum; an entry whose
// faces are not found has no effect. An unknown node ID is a fatal input
// error; so is a point number outside the face's points.
void setup_initial_contact();

// The card lines, as written and as the deck reader reads them back.
std::string initial_contact_line(const int32_t ints[7], const double reals[4]);
std::string initial_contact_legacy_line(const int32_t ints[5], const double reals[4]);
