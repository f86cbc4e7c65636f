// Input checks of the particle domain and its sub-domains: values that
// would leave nothing to simulate, make the run divide by zero or take the
// square root of a negative number, or create energy at the start are
// refused at their card and field.
#include "particles/particle_input_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>

#include "model/setup_support.h"
#include "particles/particle_domain.h"
#include "particles/sample_packing.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/particle_counts.h"
#include "state/step_state.h"

namespace {

constexpr int32_t user_he_kind = 4, user_soil_kind = 3;

std::string value_text(double v) { return " (" + free_format(v) + ")"; }



// Field `field` (1-based) of card 3, the "USER" material card, of a
// sub-domain entry holds real 6 + field.
void refuse_user_value(int32_t type, int32_t entry, int32_t field, const std::string& text) {
  input_error_text(subdomain_error_code(type), entry, subdomain_line(entry, 3), field, text);
}

void check_user_explosive(int32_t entry) {
  const auto real = [entry](int32_t k) { return entry_real(command_particle_subdomain, entry, k); };
  const double density = real(7), energy = real(8), gamma = real(9), covolume = real(10), velocity = real(11);
  if (!(density > 0.0)) refuse_user_value(particle_he, entry, 1, "Density must be positive" + value_text(density));
  if (!(energy >= 0.0))
    refuse_user_value(particle_he, entry, 2, "Specific internal energy must not be negative" + value_text(energy));
  // The internal share of a gas particle's energy is (5/3 - gamma)/(gamma - 1):
  // infinite at 1, negative above 5/3.
  if (!(gamma > 1.0 && gamma <= 5.0 / 3.0))
    refuse_user_value(particle_he, entry, 3,
                      "gamma must lie above 1 and not above 5/3" + value_text(gamma) +
                          ": the products' internal energy share (5/3 - gamma)/(gamma - 1) would be infinite or "
                          "negative");
  if (!(covolume > 0.0 && covolume < 1.0))
    refuse_user_value(particle_he, entry, 4,
                      "Co-volume (the share of the volume the particles fill) must lie between 0 and 1" +
                          value_text(covolume));
  if (velocity == 0.0 && entry_curve(command_particle_subdomain, entry, 11) == 0)
    refuse_user_value(particle_he, entry, 5,
                      "Detonation velocity must not be 0: the charge would never detonate (a negative value names "
                      "a velocity curve)");
}

void check_user_soil(int32_t entry) {
  const auto real = [entry](int32_t k) { return entry_real(command_particle_subdomain, entry, k); };
  const double density = real(7), stiffness = real(8), friction = real(9), damping = real(10), fill = real(11),
               cap = real(12);
  if (!(density > 0.0)) refuse_user_value(particle_soil, entry, 1, "Density must be positive" + value_text(density));
  if (!(stiffness > 0.0))
    refuse_user_value(particle_soil, entry, 2, "Grain contact stiffness must be positive" + value_text(stiffness));
  if (!(friction >= 0.0))
    refuse_user_value(particle_soil, entry, 3, "Grain contact friction must not be negative" + value_text(friction));
  if (!(damping >= 0.0))
    refuse_user_value(particle_soil, entry, 4, "Grain contact damping must not be negative" + value_text(damping));
  // Grains of a larger fill overlap on the lattice: their springs would hold
  // energy that nothing put in.
  const double densest = sample_packing_fill();
  if (!(fill >= 0.0 && fill <= densest))
    refuse_user_value(particle_soil, entry, 5,
                      "Fill fraction must lie between 0 and " + four_digits(densest) +
                          ", the fill of the packing the grains are placed on" + value_text(fill) +
                          ": larger grains would overlap at the start (0 means 0.6)");
  if (!(cap >= 0.0)) refuse_user_value(particle_soil, entry, 6, "Shear cap must not be negative" + value_text(cap));
}

}  // namespace

std::string four_digits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

int32_t subdomain_line(int32_t entry, int32_t card) {
  int32_t titled = 0;
  title_or_default(entry_text(command_particle_subdomain, entry, 1, 80), 80, titled);
  return card + titled;
}

void check_subdomain_material(int32_t entry, int32_t type, int32_t kind) {
  if (type == particle_he && kind == user_he_kind) check_user_explosive(entry);
  if (type == particle_soil && kind == user_soil_kind) check_user_soil(entry);
}

void check_particle_domain_input() {
  if (entries_of(command_particle_domain) < 1) return;
  const int32_t domain = command_particle_domain;
  const auto real = [](int32_t k) { return entry_real(command_particle_domain, 1, k); };
  // Card 1: the number of particles and the end time.
  const double n = real(1);
  if (n < 0.0 || (n < 1.0 && entries_of(command_particle_subdomain) > 0))
    input_error_text(domain, 1, 1, 3, "Total number of particles must be positive" + value_text(std::trunc(n)));
  if (n >= 2147483648.0)
    input_error_text(domain, 1, 1, 3,
                     "Total number of particles " +
                         (n < 1e18 ? std::to_string(static_cast<long long>(n)) : free_format(n)) +
                         " exceeds 2147483647, the most particles a domain holds");
  if (real(6) < 0.0)
    input_error_text(domain, 1, 1, 8,
                     "End time must not be negative" + value_text(real(6)) +
                         ": every particle would leave at the start (0 means no end)");
  // Card 2: the box has an extent along every axis.
  static const char* const axis = "xyz";
  for (int a = 0; a < 3; ++a) {
    const double lo = real(7 + a), hi = real(10 + a);
    if (!(lo != hi))
      input_error_text(domain, 1, 2, 4 + a,
                       std::string("The domain box has no extent along ") + axis[a] + " (" + axis[a] + "0 = " +
                           axis[a] + "1 = " + free_format(lo) + ")");
  }
  // Card 3: the boundary codes.
  for (int32_t f = 0; f < 6; ++f) {
    const int32_t code = entry_int(domain, 1, 3 + f);
    if (code < 0 || code > 2)
      input_error_text(domain, 1, 3, f + 1,
                       "Invalid boundary code (" + std::to_string(code) +
                           "): 0 open, 1 reflecting, 2 reflecting with the SPH-type particles of the face's layer "
                           "clamped");
  }
}

void check_particles_placed(int64_t particles) {
  if (entries_of(command_particle_domain) < 1 || particles > 0 || perode_active == 1) return;
  // A domain may be left in a deck whose charge or soil is to erode without
  // reserving slots: a note, not an error.
  const std::string note =
      " *PARTICLE_DOMAIN holds no particle: it has no sub-domain (*PARTICLE_AIR, *PARTICLE_HE, *PARTICLE_SOIL or "
      "*PARTICLE_SPH) and no part reserves particles";
  attention_text(note, "", static_cast<int32_t>(note.size()), 0);
}
