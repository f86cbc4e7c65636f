// The pre-processed deck that deck pass 1 builds and pass 2 reads: stored
// cards (text, file index, line number, width), the repeat buffer that holds
// the cards of open repeat blocks, and the table of input files that every
// input error names its file from. The cards are the readers' own working
// store, kept outside the model database.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Slot of ip_ckey holding the cards of unformatted includes.
inline constexpr int32_t unformatted_include_slot = 998;

inline constexpr int32_t file_name_width = 100;
inline constexpr int32_t max_input_files = 1000;

inline int32_t stored_card_count = 0;
// Characters the stored cards take at their full width (80, or 160 when
// wide), which the ceiling below limits.
inline int32_t stored_card_offset = 0;

// Most characters the stored cards of a deck (and its repeat buffer) may
// take. Card positions are 32-bit offsets, which sets the ceiling; a test
// harness with little memory may lower it.
inline int32_t max_deck_characters = 2147483647;
inline int32_t repeat_buffer_count = 0;
inline int32_t repeat_buffer_offset = 0;

// Numbers of the stored cards that begin with "*" (keywords), ascending.
inline std::vector<int32_t> keyword_card_numbers;

// Names of the input files by file index (entry 0 unused), 100 characters.
inline std::vector<std::string> input_file_names(1);
// The same names whole, as the files were opened.
inline std::vector<std::string> input_file_paths(1);

// Echo file of the stored cards (check-mode flag 3); null when not echoing.
inline std::FILE* card_echo_file = nullptr;

struct BufferedCard {
  int32_t file_index = 0;
  int32_t line = 0;
  int32_t wide_flag = 0;
  std::string text;  // 160 columns (80 text and 80 blanks for a short card)
};

// Clears the counters, the stored cards and the file table for a new pass 1;
// the store's memory stays for the new deck (release_stored_cards gives it
// back).
void reset_deck_cards();

// Gives back the stored cards and the repeat buffer once pass 2 has read
// them; the file table stays, since errors name their files from it.
void release_stored_cards();

// Appends one card: to the stored cards at repeat depth 0, else to the
// repeat buffer. 80 characters of text are kept, 160 when wide_flag is 1.
void store_card(std::string_view text, int32_t file_index, int32_t line, int32_t wide_flag,
                int32_t repeat_depth);

// Most values a card kept as values holds.
inline constexpr int32_t max_card_values = 10;

// Appends a converted old-style solid element card (deck level, outside
// repeat blocks) as its count values (6, 8 or 10) instead of its text:
// stored_card and copy_stored_card give back the text that the values
// stand for, stored_card_values the values themselves.
void store_legacy_card(const int32_t* values, int32_t count, int32_t file_index, int32_t line);

// When stored card k is kept as values: copies them into values (room for
// max_card_values), sets its position and wide flag, and returns their
// count; 0 for a card kept as text.
int32_t stored_card_values(int32_t k, int32_t* values, int32_t& file_index, int32_t& line,
                           int32_t& wide_flag);

// Stored cards after card k up to the next keyword card (or the last card).
int32_t cards_before_next_keyword(int32_t k);

// Card k (1-based) of the stored cards or of the repeat buffer.
BufferedCard stored_card(int32_t k);
BufferedCard repeat_buffer_card(int32_t k);

// stored_card into fields that are reused from card to card (the text keeps
// its storage). Returns the length of the card's text: past it the text is
// blank.
int32_t copy_stored_card(int32_t k, std::string& text, int32_t& file_index, int32_t& line,
                         int32_t& wide_flag);

// repeat_buffer_card into a card whose text keeps its storage: each cycle of
// an expansion reads every card of its block again.
void copy_repeat_buffer_card(int32_t k, BufferedCard& card);

// Enters a file in the file table (its first 100 characters) and returns
// its file index. file_index and line name the including position for the
// report when the table is full.
int32_t enter_input_file(std::string_view name, int32_t file_index, int32_t line);
