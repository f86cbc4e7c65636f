// The field tables of the material types: one row per keyword field, read
// by the deck reader's unit conversion (the quantity tables), the material
// report (its defaults, checks and labels) and the keyword reference
// (tools/keyword-doc). A type with a table declares every field once, here
// and nowhere else.
//
// Slot convention (every material routine, set-up, report and test):
//   - A parameter slot is named by its slot number counted from 1, the
//     number the material report and the keyword reference use.
//   - Each type names its slots in its own header, in a namespace of the
//     type:  namespace jc { inline constexpr int32_t a = 7; }
//   - Slots are read with slot(prm, jc::a) and written with
//     set_slot(prm, jc::a, value) (materials/material_common.h); prm is
//     never indexed with a number, and never with a slot name minus 1.
//   - The common areas (moduli, thermal, damage) are the slot_* names of
//     materials/material_common.h; a point's history words are read through
//     a view of the type's header (jc::History), whose members are the
//     words of the point.
//   - The field table of the type (jc::fields) is an inline constexpr
//     array of the type's header (defined in another unit, the type table
//     could be initialised before it); material_type_table names it with
//     one line.
#pragma once

#include <cstdint>
#include <span>

// Unit kinds: the quantity codes of the deck's unit tables (a unit block
// converts the kinds 1 to 20 and 30; a strain stays as written).
namespace unit_kind {
inline constexpr int32_t none = 0;
inline constexpr int32_t mass = 1;
inline constexpr int32_t length = 2;
inline constexpr int32_t time = 3;
inline constexpr int32_t density = 4;
inline constexpr int32_t stress = 5;
inline constexpr int32_t energy = 6;
inline constexpr int32_t velocity = 7;
inline constexpr int32_t temperature = 8;
inline constexpr int32_t acceleration = 9;
inline constexpr int32_t force = 10;
inline constexpr int32_t viscosity = 11;
inline constexpr int32_t rate = 12;
inline constexpr int32_t force_per_length = 13;
inline constexpr int32_t toughness = 14;
inline constexpr int32_t specific_heat = 18;
inline constexpr int32_t strain = 28;
inline constexpr int32_t angle = 29;  // degrees, never converted
// A field of the quantity that unit blocks nevertheless leave as written.
inline constexpr int32_t as_written(int32_t quantity) { return -quantity; }
}  // namespace unit_kind

// What a slot holding 0 becomes once the material is set up.
enum class FieldDefault : uint8_t {
  none,            // 0 stays 0
  constant,        // the row's value
  reference_rate,  // 1 per second in the deck's unit system
  unset,           // 1e20 as a single-precision value: "no limit"
};

// The check the material set-up makes on the slot's value (the keyword
// reference's values column may say more than is checked).
enum class FieldCheck : uint8_t {
  none,
  non_negative,  // below 0 is an invalid material parameter
  positive,      // 0 or below is an invalid material parameter
};

struct MaterialField {
  int32_t slot;   // parameter slot, counted from 1
  int32_t card;   // card of the keyword entry (1 holds the ID)
  int32_t field;  // field as the card layouts number them (1 = the ID)
  const char* name;  // the keyword reference's name of the field
  int32_t unit;      // unit kind (unit_kind::)
  FieldDefault fallback;
  double value;               // the default of FieldDefault::constant
  const char* shown_default;  // the default as the reference words it
  FieldCheck check;
  const char* values;   // the values the reference allows
  const char* meaning;  // the reference's meaning
  const char* label;    // the material report's label ("" for none)
  const char* function = "";  // the reference: what a curve or function reference gives
  // Consecutive slots (and fields) the row describes alike, from slot on:
  // the free parameter blocks of the user materials.
  int32_t count = 1;
};

using MaterialFieldTable = std::span<const MaterialField>;

// The rows of the density, E and nu, alike in most tables (slots 1 to 3,
// fields 2 to 4).
inline constexpr MaterialField density_field = {
    1, 1, 2, "density", unit_kind::density, FieldDefault::none, 0.0, "", FieldCheck::none,
    "more than 0", "mass density", ""};
inline constexpr MaterialField youngs_modulus_field = {
    2, 1, 3, "E", unit_kind::stress, FieldDefault::none, 0.0, "", FieldCheck::none, "more than 0",
    "Young's modulus", "Young's modulus"};
inline constexpr MaterialField poissons_ratio_field = {
    3, 1, 4, "nu", unit_kind::none, FieldDefault::none, 0.0, "", FieldCheck::none, "-1 to 0.5",
    "Poisson's ratio", "Poisson's ratio"};

// The row of slot k (a row of count slots holds slot to slot + count - 1);
// nullptr when the table has none.
const MaterialField* field_of_slot(MaterialFieldTable table, int32_t k);

// The default a slot holding 0 takes (0 for FieldDefault::none).
// reference_rate is the deck's 1 per second.
double field_default(const MaterialField& row, double reference_rate);

// Sets every slot of the table that holds 0 to its default.
void apply_field_defaults(MaterialFieldTable table, double* prm, double reference_rate);

// The first row whose check the parameter block fails; nullptr when all pass.
const MaterialField* failed_field_check(MaterialFieldTable table, const double* prm);
