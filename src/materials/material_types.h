// The table of the 52 material types: the name printed in the material
// report, whether the type has a device kernel family, and whether this
// build holds its stress update and set-up. A type whose model is not built stops the model set-up with
// "material type N is not available in this build".
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t max_material_type = 52;

struct MaterialTypeInfo {
  const char* report_name;  // "" where the type has none (5)
  bool host_only;           // no device kernel family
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

