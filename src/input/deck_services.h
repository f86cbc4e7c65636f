// What deck pass 2 and the card reader use of neighbouring services that are
// built elsewhere: the expression language (field expressions, list fields,
// function texts, parameter blocks), the quantity tables of the deck's unit
// blocks and the unit factors of the run, and the
// script material. Each is reached through one entry of deck_services, set
// once at start-up by the owner of the service (and by tests). A deck that
// needs an entry that is not set stops with a message naming what is
// missing, rather than read the field wrongly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/deck_units.h"

struct DeckServices {
  // Evaluates the expression text of an integer (integer_mode 1) or real field
  // with the ID offsets of transformation entry transform_number. status
  // above 1: the expression failed. curve_reference: the curve or function
  // ID the expression named (crv, fcn), minus the field ID it named (fld),
  // 0 when none.
  void (*evaluate_field_expression)(std::string_view text, int32_t integer_mode,
                                    int32_t transform_number, double& value, int32_t& status,
                                    int32_t& curve_reference) = nullptr;

  // Evaluates a list expression into integers (all of them, however many).
  // status above 1: the expression failed.
  void (*evaluate_list_expression)(std::string_view text, int32_t transform_number,
                                   std::vector<int32_t>& values, int32_t& status) = nullptr;

  // Compiles the expression of a *FUNCTION entry into the scratch slot and
  // returns the current values of the deck parameters its 100 operands name
  // (0 for an operand that names none).
  void (*compile_function_text)(std::string_view text, int32_t transform_number,
                                double parameter_values[100]) = nullptr;

  // Reads a *PARAMETER block: called with the keyword card current; reads
  // the block's lines with deck_read_line and leaves the next card current.
  void (*read_parameter_block)(int32_t unit_system) = nullptr;

  // At *END: a seed parameter of 0 becomes the time of day.
  void (*register_random_seed)() = nullptr;

  // Quantity code of field (1-based) of an entry of a family or command code
  // (the deck's quantity tables).
  int32_t (*field_quantity_code)(int32_t family_code, int32_t field) = ::field_quantity_code;

  // value, written in unit_system, expressed in the run's unit system.
  double (*unit_factor)(double value, int32_t quantity_code, int32_t unit_system) = nullptr;

  // Creates the script material from the named script.
  void (*script_material_create)(std::string_view script_name) = nullptr;
};

inline DeckServices deck_services;

// Stops the run: "Error: <what> is not available in this build".
[[noreturn]] void deck_service_missing(std::string_view what);
