// The card reader: reads the data cards of one keyword into the per-command
// records of its code, entry by entry, and returns at the next card that
// begins with "*" or "~".
//
// Records of code k (slot k of each segment), entries one after another:
//   ip_ipos(k)  file index and line of the entry's first card
//   ip_ckey(k)  the title (when the keyword has one), then every text field
//               at its full width
//   ip_ikey(k)  the ID line's value (keywords with an ID line), then every
//               integer field; a list field as its count and its values
//   ip_rkey(k)  every real field (for *FUNCTION, 100 parameter values before
//               the text field)
//   ip_ifcn(k), ip_rfcn(k)  keywords with function data: per integer and
//               real field, the curve or field reference of its expression
// A keyword with a repeated card ends its entry with an end marker (-14378,
// -1e20 and "*"). command_count(k) counts the entries; entry_width row k
// gives the integers, reals and characters of one entry.
//
// Fields: fixed columns, or comma-separated when the card has an unquoted
// comma, a "%" or a "]" in columns 1-80 (not when its first field is an
// 80- or 160-character text). Expressions are evaluated by the expression
// language; IDs under a transformation get the ID offsets of their class
// (only IDs above 0: negative values are special selections such as -100 for
// all parts); reals inside a unit block are converted into the deck's unit
// system.
#pragma once

#include <cstdint>
#include <string_view>

#include "database/work_arrays.h"
#include "input/card_layouts.h"
#include "input/stored_cards.h"
#include "input/transforms.h"

// Integers a list field may hold.
inline constexpr int32_t list_field_capacity = 10000;

// The reading state of deck pass 2, shared by the pass and the card reader.
struct DeckReadState {
  DeckCard card;                  // the current card
  int32_t block_unit_system = 0;  // unit system of the unit block in force, 0 none
  TransformEvents transforms;
  int32_t progress_percent = 0;
  int32_t last_integer_class = 0;  // ID class named by the last integer read
};

inline DeckReadState deck_read_state;



struct KeywordSetup {
  KeywordLayout layout;
  int32_t family_code = 0;  // the code error reports and unit tables use
  int32_t subtype = 0;
};

// Reads all entries of the keyword whose card is current; returns with the
// next keyword card (or "~" card) current in deck_read_state.card.
void read_keyword_entries(const KeywordSetup& setup);

// The value of a card holding only one integer (followed by blanks or a
// comma) or only one expression; 0 for any other card.
int32_t read_id_line(std::string_view card, int32_t transform_number);

// value of field (1-based) of a family or command code, written in
// unit_system, in the run's unit system (the deck's declared one, wherever
// the unit block stands).
double convert_field_units(int32_t family_code, int32_t field, int32_t unit_system, double value);

// value of a quantity written in unit_system, in the run's unit system;
// strain and codes without factors are not converted.
double convert_quantity(double value, int32_t quantity_code, int32_t unit_system);

// Compiles the expression of a *FUNCTION entry into the scratch slot and
// gives, per operand of the slot, the current value of the deck parameter
// it names (0 for an operand that names none).
void compile_function_parameters(std::string_view text, int32_t transform_number,
                                 double parameters[100]);

// The unit system named from column 15 of a "~CONVERT_FROM" card: SI 1,
// MMTONS 2, CMGUS 3, IPS 4, MMKGMS 5, CMGS 6, MMGMS 7; 0 for none.
int32_t unit_system_from_name(std::string_view card);


// A "*REPEAT_CYCLE" card: the cycle counter of the level in columns 20-29
// becomes the number in columns 30-39.
void apply_repeat_cycle_card(std::string_view card);
