// The run's uniform random stream, shared by the random initial-state
// commands (damage, yield-stress factors, surface flaws) so that their draws
// stay in one sequence. Its state goes into restart dumps.
#pragma once

#include <cstdint>
#include <string>

// 1 once the generator has been seeded from the parameter "seed" (restart
// dump state).
inline int32_t random_seeded = 0;

// The run's uniform generator: reseeding, and single-precision draws in [0, 1).
void random_reseed(int32_t seed);
float random_draw();
// Seeds the generator from the parameter "seed" (1 unless the deck sets it)
// unless that was done already.
void random_seed_once();

// The generator's state as text, and its restoration (kept in restart dumps).
std::string random_generator_state();
bool random_generator_restore(const std::string& state);
