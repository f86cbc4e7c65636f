// The table of the 52 material types: the name printed in the material
// report, whether the type has a device kernel family, the traits the
// set-up, the stress update and the report ask of a type, and the type's
// field table; and whether this build holds its stress update and set-up. A
// type whose model is not built stops the model set-up with "material type N
// is not available in this build".
#pragma once

#include <cstdint>
#include <string>

#include "materials/material_fields.h"
#include "state/material_type_codes.h"

// When an element of the type fails.
enum class FailureRule : uint8_t {
  none,               // the type has no stress update of its own
  quarter_of_points,  // a quarter of its points (at least one) have failed
  model,              // the model raises the element's fail flag itself, or never
};

// The element stiffness words (1 shear, 2 bulk, 3 damping term, 4 rate
// filter factor) a routine stores: bit w - 1 for word w.
inline constexpr uint8_t stiffness_word(int32_t w) { return static_cast<uint8_t>(1u << (w - 1)); }

struct MaterialTypeInfo {
  const char* report_name;  // "" where the type has none (5)
  bool host_only;           // no device kernel family
  bool takes_eos;           // a part may give it an equation of state (its pressure)
  bool takes_damage;        // slot 4 names a damage property
  bool takes_thermal;       // slot 5 names a thermal property
  uint8_t setup_words;      // stiffness words the point set-up returns (s1, s2, s3)
  uint8_t update_words;     // stiffness words the stress update stores (k1 .. k4)
  bool update_nonzero_only; // the update stores only the words it made non-zero
  int32_t history_count;    // history values per point (user types: their library's)
  FailureRule failure;
  MaterialFieldTable fields;  // empty for 5, which no keyword gives
};

// Indexed by material type 1..52 (entry 0 unused).
extern const MaterialTypeInfo material_type_table[max_material_type + 1];

// 1 when this build holds everything a model needs for the type: the
// stress update and set-up of the built models, and the types that have
// none (4 rigid, 5).
bool material_type_available(int32_t type);

// Whether the solid points of the type, in a part without an equation of
// state, carry the default artificial bulk viscosity of the element phases
// (elements/bulk_viscosity.h): every type with a stress update except those
// that add a bulk viscosity of their own (the concretes 34 and 51, the
// reactive explosive 46 with its mixture of two JWL phases). The types
// without a stress update (4 rigid, 5, 38 rebar, 39) carry none.
bool takes_default_bulk_viscosity(int32_t type);

// Stops the run: "Error: material type N is not available in this build".
[[noreturn]] void stop_material_type_not_available(int32_t type);

