// What the contact search of a step (contact_search_step, on its own
// thread or on the main thread's team) reads and writes of the model
// database, and when it may run.
//
// When: the contact update of the main thread (contact_step_cpu) fills
// everything the search reads, then the time loop starts the search; it
// runs beside the element phases (kinematics, strains, thermal loads,
// stress update, trimming, internal forces, external loads, ties, joints,
// connectors) and is joined by wait_worker_threads before anything reads
// what it wrote (the contact energies, the nodal contact forces, the
// critical contact steps). Between start and join the main thread must
// not write a segment of either table, and the search must touch no
// segment outside them. The element data the search needs (the stable step
// of the element behind each contact face, and in a run's first step its
// volume) is taken by the contact update before the search starts
// (hold_contact_element_steps), since the element phases rewrite the
// elements' stiffness words, failure flags and volumes meanwhile.
//
// A test runs the search on its thread while the main thread writes every
// segment outside the tables (tests/contact/contact_search_contract_test).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// One segment of the model database, or one word of each record of a
// segment (word > 0, records of `width` entries) where the search shares
// the segment with the element phases.
struct ContactSearchSegment {
  std::string_view name;
  char kind;  // 'i', 'r' or 's'
  int32_t word = 0;
  int32_t width = 0;
};

// Segments the search reads and does not write.
std::span<const ContactSearchSegment> contact_search_reads();
// Segments the search writes (and may read).
std::span<const ContactSearchSegment> contact_search_writes();
