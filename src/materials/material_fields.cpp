#include "materials/material_fields.h"

#include "materials/material_common.h"

const MaterialField* field_of_slot(MaterialFieldTable table, int32_t k) {
  for (const MaterialField& row : table)
    if (row.slot == k) return &row;
  return nullptr;
}

double field_default(const MaterialField& row, double reference_rate) {
  switch (row.fallback) {
    case FieldDefault::constant:
      return row.value;
    case FieldDefault::reference_rate:
      return reference_rate;
    case FieldDefault::unset:
      return static_cast<double>(1e20f);
    case FieldDefault::none:
      break;
  }
  return 0.0;
}

void apply_field_defaults(MaterialFieldTable table, double* prm, double reference_rate) {
  for (const MaterialField& row : table)
    if (row.fallback != FieldDefault::none && slot(prm, row.slot) == 0.0)
      set_slot(prm, row.slot, field_default(row, reference_rate));
}

const MaterialField* failed_field_check(MaterialFieldTable table, const double* prm) {
  for (const MaterialField& row : table) {
    const double value = slot(prm, row.slot);
    if (row.check == FieldCheck::non_negative && value < 0.0) return &row;
    if (row.check == FieldCheck::positive && !(value > 0.0)) return &row;
  }
  return nullptr;
}
