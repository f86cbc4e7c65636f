// The material layer's answers to the lower layers: the quantity of every
// field of the material types and damage kinds (the deck reader's unit
// conversion) and the number of history values of each type (the history
// tables) come from the field tables and the type table, declared once in
// this layer. A program that reads decks or sets up material points calls
// install_material_tables() once at start-up.
#pragma once

#include <cstdint>

// Installs the writers of input/deck_units.h and database/history_tables.h.
void install_material_tables();

// The writers it installs: the material types' quantity table (code 1001
// on) and the damage kinds' (code 6001 on), and a type's history count.
void write_material_quantities(int32_t* mat_unit, int32_t* dmg_unit);
int32_t material_history_values(int32_t type);
