/*
 * Walks a field table, whose rows each cover a run of consecutive slots, to find rows, fill
 * defaults and check values; defaults go in before the checks, or a 0 awaiting its default would
 * fail a positive check.
 */
#include "materials/material_fields.h"

#include "materials/material_common.h"

const MaterialField* field_of_slot(MaterialFieldTable table, int32_t k) {
  for (const MaterialField& row : table)
    if (k >= row.slot && k < row.slot + row.count) return &row;
  return nullptr;
}

double field_default(const MaterialField& row, double reference_rate) {
  switch (row.fallback) {
    case FieldDefault::constant:
      return row.value;
    case FieldDefault::reference_rate:
      return reference_rate;
    case FieldDefault::unset:
      // Widening the float gives slightly more than the double 1e20, so the two do not compare
      // equal.
      return static_cast<double>(1e20f);
    case FieldDefault::none:
      break;
  }
  return 0.0;
}

// A deck cannot ask for 0 where a row has a nonzero default.
void apply_field_defaults(MaterialFieldTable table, double* prm, double reference_rate) {
  for (const MaterialField& row : table)
    for (int32_t k = row.slot; k < row.slot + row.count; ++k)
      if (row.fallback != FieldDefault::none && slot(prm, k) == 0.0)
        set_slot(prm, k, field_default(row, reference_rate));
}

const MaterialField* failed_field_check(MaterialFieldTable table, const double* prm) {
  for (const MaterialField& row : table) {
    for (int32_t k = row.slot; k < row.slot + row.count; ++k) {
      const double value = slot(prm, k);
      if (row.check == FieldCheck::non_negative && value < 0.0) return &row;
      // The negated test also rejects NaN, which the non_negative test lets through.
      if (row.check == FieldCheck::positive && !(value > 0.0)) return &row;
    }
  }
  return nullptr;
}
