// *CONTACT definitions at set-up: the definition records (ip_csup_idat /
// ip_csup_rdat), the part-to-part contact table, the automatic penalty
// stiffness of each part, the exterior faces that take part in contact and
// their contact faces, the contact nodes, the face exclusion table, and the
// "[ CONTACT DEFINITIONS ]" and "[ AUTOMATIC CONTACT STIFFNESS ]" sections.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// Pass 1 counts the contact faces (n_contact_faces) and fills the definition
// records, the pair table and the automatic stiffness, and opens
// "contact.out" with its definition list; pass 2 fills the contact-face
// lists that the caller sized from the pass-1 counts and writes the run
// report. Both passes select the same faces.
void init_contacts(int32_t pass);

// Input error 166 for every definition whose CONTACT ID an earlier one has.
void check_duplicate_contact_ids();

// Reports an input error of *CONTACT entry `entry` at the given card and
// field (cards counted from 1; the title card and a negative ID are taken
// into account).
void contact_input_error(int32_t entry, int32_t card, int32_t field, int32_t message);

// Entry (a, b) of the part-pair table: i when parts a and b meet in
// definition i, -i for the opposite direction, 0 when they never meet.
int32_t& contact_part_pair(int32_t a, int32_t b);
