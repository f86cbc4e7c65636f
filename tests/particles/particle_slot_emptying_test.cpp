// Lattice slots that a later pass of the set-up leaves empty: they carry no
// motion, no detonation state and no energy into the first update. An
// earlier pass once left its detonation state in such a slot, and the first
// update booked it into the flux: energy from nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particles/particle_domain.h"
#include "particles/particle_step.h"

namespace particle_slot_emptying_test {

// Two air and three high-explosive slots in arrays of their own, with the
// fields the emptying and the first update's flux booking read.
struct Slots {
  Slots() {
    const int32_t n = 5;
    coord.assign(4 * n, 0.0f);
    velo.assign(4 * n, 0.0f);
    mass.assign(n, 0.5f);
    eint.assign(n, 0.0f);
    edet.assign(5 * n, 0.0f);
    ini.assign(3 * n, 0.0f);
    leak.assign(n, 1);
    clamp.assign(n, 0);
    collide.assign(n, 0);
    element.assign(2 * n, 0);
    a.count[1] = 2;
    a.count[2] = 3;
    a.coord = coord.data();
    a.velo = velo.data();
    a.mass = mass.data();
    a.eint = eint.data();
    a.edet = edet.data();
    a.ini_coord = ini.data();
    a.leak = leak.data();
    a.clamp = clamp.data();
    a.collide = collide.data();
    a.element = element.data();
  }
  // A particle as a lattice pass places it: moving, clamped, an air
  // particle with internal energy, an explosive one in its detonation state.
  void place(int32_t p, float speed) {
    leak[p - 1] = 0;
    clamp[p - 1] = 1;
    for (int c = 0; c < 3; ++c) {
      a.x(p)[c] = 0.1f * static_cast<float>(p + c);
      ini[3 * (p - 1) + c] = a.x(p)[c];
      a.v(p)[c] = speed * static_cast<float>(c + 1);
    }
    if (p <= a.last(1)) {
      eint[p - 1] = 7.0f;
    } else {
      float* state = edet.data() + 5 * (p - 1);
      for (int c = 0; c < 3; ++c) state[c] = 2.0f * speed;
      state[3] = 900.0f;
      state[4] = 1.0f;
    }
  }
  std::vector<float> coord, velo, mass, eint, edet, ini;
  std::vector<int32_t> leak, clamp, collide, element;
  ParticleArrays a;
};

TEST(EmptiedLatticeSlots, CarryNoMotionNoDetonationStateAndNoEnergyIntoTheFirstUpdate) {
  Slots s;
  // An earlier pass filled every slot; the last pass empties each kind's
  // slots and fills only the first of them again (air 1, explosive 3).
  for (int32_t p = 1; p <= 5; ++p) s.place(p, 10.0f);
  empty_particle_slots(s.a, 1, 2);
  empty_particle_slots(s.a, 3, 3);
  s.place(1, 3.0f);
  s.place(3, 4.0f);
  const std::vector<float> kept_edet = s.edet, kept_eint = s.eint;

  // The first update: clamped particles go back to rest, then the energy of
  // every particle that left is booked into the flux once.
  reset_clamped_particles(s.a);
  EXPECT_EQ(book_leaving_energy(s.a), 0.0) << "the emptied slots carried energy into the flux";

  for (const int32_t p : {2, 4, 5}) {
    SCOPED_TRACE("emptied slot " + std::to_string(p));
    EXPECT_EQ(s.leak[p - 1], 1);
    EXPECT_EQ(s.clamp[p - 1], 0);
    EXPECT_EQ(s.eint[p - 1], -1.0f) << "counts as booked";
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s.a.v(p)[c], 0.0f);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(s.edet[5 * (p - 1) + c], 0.0f);
  }
  // The particles of the last pass keep what it gave them.
  for (const int32_t p : {1, 3}) {
    SCOPED_TRACE("placed slot " + std::to_string(p));
    EXPECT_EQ(s.leak[p - 1], 0);
    EXPECT_EQ(s.eint[p - 1], kept_eint[p - 1]);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(s.edet[5 * (p - 1) + c], kept_edet[5 * (p - 1) + c]);
  }
}

}  // namespace particle_slot_emptying_test
