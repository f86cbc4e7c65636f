#include "materials/material_tables_install.h"

#include "database/history_tables.h"
#include "input/deck_units.h"
#include "materials/damage_fields.h"
#include "materials/material_fields.h"
#include "materials/material_types.h"

namespace {

// Writes the quantity of each field of a table into the 100 entries of its
// type (a field the unit blocks leave as written holds 0).
void write_table(int32_t* entries, MaterialFieldTable fields) {
  for (const MaterialField& row : fields)
    for (int32_t field = row.field; field < row.field + row.count; ++field)
      if (field >= 1 && field <= 100) entries[field - 1] = convertible_quantity_code(row.unit);
}

}  // namespace

void write_material_quantities(int32_t* mat_unit, int32_t* dmg_unit) {
  for (int32_t type = 1; type <= max_material_type; ++type)
    write_table(mat_unit + (type - 1) * 100, material_type_table[type].fields);
  for (int32_t kind = 1; kind <= max_damage_type; ++kind) {
    write_table(dmg_unit + (kind - 1) * 100, damage_property_fields);
    write_table(dmg_unit + (kind - 1) * 100, damage_type_table[kind].fields);
  }
}

int32_t material_history_values(int32_t type) {
  return type >= 1 && type <= max_material_type ? material_type_table[type].history_count : 0;
}

void install_material_tables() {
  material_quantity_writer = write_material_quantities;
  material_history_count = material_history_values;
}
