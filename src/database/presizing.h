// Pre-sizing: ahead of each model-building stage, grow each work array once by
// the room that the stage's resizes will take, estimated from the model's
// counts, instead of growing it increment by increment. These routines change
// only recorded lengths, never a segment, a start or a used length. A mode a
// routine does not know grows nothing.
#pragma once

#include <cstdint>

// Mode 1: node and element maps and connectivity; mode 2: node tables after
// rebar set-up.
void db_presize_mesh(int32_t mode);
// Split-node stages, modes 1 to 4.
void db_presize_topology(int32_t mode, int32_t q, int32_t r);
// a: entries of the interpolation lists, c: entries of the constraint lists.
void db_presize_connections(int32_t a, int32_t c);
// Mode 1: per-node contact results and contact definitions; mode 2: contact
// faces; mode 3: contact points.
void db_presize_contact(int32_t mode, int32_t q, int32_t f);
// p, q: node and face list lengths of the particle domain; r, s: particles
// keeping SPH and soil material data.
void db_presize_particles(int32_t p, int32_t q, int32_t r, int32_t s);
// Mode 1: per-family element segments; mode 2: history and remaining state.
void db_presize_element_state(int32_t mode);
// Grows each array by the given room.
void db_presize_counts(int64_t r_count, int64_t s_count, int64_t i_count, int64_t c_count);
