#include "input/card_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/message_codes.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "input/deck_cards.h"
#include "input/deck_directives.h"
#include "input/deck_line.h"
#include "input/deck_text.h"
#include "input/deck_units.h"
#include "report/input_errors.h"
#include "report/text_fields.h"
#include "numerics/unit_systems.h"
#include "numerics/expression/function_slots.h"
#include "numerics/expression/parameters.h"
#include "state/timers.h"
#include "report/command_codes.h"

namespace {

// Attention flag of a number that seems to run over into the next field.
constexpr int32_t warning_number_runs_over = 27;

// A number field that holds two words apart: the card separated its fields
// by blanks or tabs, which separate nothing.
bool blank_separated(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1).find(' ') != std::string_view::npos;
}

int32_t number_message(std::string_view text) {
  return blank_separated(text) ? message_blank_separated : message_invalid_expression;
}

bool ends_keyword(const DeckCard& card) { return card.text[0] == '*' || card.text[0] == '~'; }

// The text between the quotes of the card's last complete quoted string;
// lone is true when the card holds nothing else.
bool last_quoted_text(std::string_view card, std::string& quoted, bool& lone) {
  size_t open = std::string_view::npos;
  bool found = false;
  for (size_t c = 0; c < card.size(); ++c) {
    if (card[c] != '"') continue;
    if (open == std::string_view::npos) {
      open = c;
    } else {
      quoted = std::string(card.substr(open + 1, c - open - 1));
      found = true;
      open = std::string_view::npos;
    }
  }
  lone = found && trim(card).size() <= quoted.size() + 2;
  return found;
}

bool parse_integer(std::string_view text, int32_t& value) {
  const std::string_view digits = trim(text);
  if (digits.empty()) {
    value = 0;
    return true;
  }
  size_t k = digits[0] == '-' ? 1 : 0;
  if (k == digits.size()) return false;
  int64_t number = 0;
  for (; k < digits.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(digits[k]))) return false;
    number = number * 10 + (digits[k] - '0');
    if (number > 2147483647) return false;
  }
  value = static_cast<int32_t>(digits[0] == '-' ? -number : number);
  return true;
}

// The value of a plain decimal number (sign, digits with at most one point,
// an exponent "e" or "E" with optional sign) whose digits fit a double
// exactly and whose power of ten is within 1e22, so that one multiplication
// or division, rounded once, gives the correctly rounded value that strtod
// gives. False for any other text, which strtod then reads.
bool exact_decimal(std::string_view text, double& value) {
  static constexpr double powers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  size_t k = 0;
  const size_t n = text.size();
  const bool negative = k < n && text[k] == '-';
  if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
  uint64_t digits = 0;
  int significant = 0;
  int scale = 0;  // decimal places after the point
  bool any_digit = false;
  bool point = false;
  for (; k < n; ++k) {
    const char ch = text[k];
    if (ch >= '0' && ch <= '9') {
      any_digit = true;
      if (digits != 0 || ch != '0') ++significant;
      if (significant > 15) return false;
      digits = digits * 10 + static_cast<uint64_t>(ch - '0');
      if (point) ++scale;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return false;
  int exponent = 0;
  if (k < n && (text[k] == 'e' || text[k] == 'E')) {
    ++k;
    const bool negative_exponent = k < n && text[k] == '-';
    if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
    const size_t first = k;
    for (; k < n && text[k] >= '0' && text[k] <= '9'; ++k) {
      if (k - first >= 4) return false;
      exponent = exponent * 10 + (text[k] - '0');
    }
    if (k == first) return false;
    if (negative_exponent) exponent = -exponent;
  }
  if (k != n) return false;
  const int power = exponent - scale;
  if (power < -22 || power > 22) return false;
  // At most 15 significant digits: below 2^53, exact in a double.
  const double mantissa = static_cast<double>(digits);
  const double magnitude = power >= 0 ? mantissa * powers[power] : mantissa / powers[-power];
  value = negative ? -magnitude : magnitude;
  return true;
}

// Free-form real: 1, 1.5, 1.5e3, 1.5d3 (with sign); blank is 0.
bool parse_real(std::string_view text, double& value) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) {
    value = 0.0;
    return true;
  }
  // A field is at most one card wide: the number is formed in a buffer of
  // that size, never in storage of its own.
  char number[line_width + 1];
  if (trimmed.size() > static_cast<size_t>(line_width)) return false;
  // A plain decimal (no "d" exponent, no other character) reads as it stands.
  if (exact_decimal(trimmed, value)) return true;
  bool digit = false;
  for (size_t k = 0; k < trimmed.size(); ++k) {
    char ch = trimmed[k];
    if (ch == 'd' || ch == 'D') ch = 'E';
    if (std::isdigit(static_cast<unsigned char>(ch))) digit = true;
    const bool number_sign = ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E';
    if (!std::isdigit(static_cast<unsigned char>(ch)) && !number_sign) {
      return false;
    }
    number[k] = ch;
  }
  if (!digit) return false;
  if (exact_decimal(std::string_view(number, trimmed.size()), value)) return true;
  number[trimmed.size()] = '\0';
  char* end = nullptr;
  errno = 0;
  value = std::strtod(number, &end);
  return end == number + trimmed.size() && errno != ERANGE;
}

// The value of an expression written in a card field (integer_mode 1: a
// condition or an integer, rounded half away from zero), with the ID offsets
// of transformation entry transform_number. reference: the curve or function
// ID the expression named (crv, fcn), minus the field ID it named (fld), 0
// when none. Errors in the expression stop the run with their own report.
double field_expression_value(std::string_view text, int32_t integer_mode,
                              int32_t transform_number, int32_t& reference) {
  const std::string field(text);
  double values[max_tokens] = {};
  int32_t integers[max_tokens] = {};
  EvaluationOutput output{values, integers};
  evaluate_field_expression(field, 1, static_cast<int32_t>(field.size()), output, integer_mode,
                            transform_number);
  reference = expression_curve_reference;
  expression_curve_reference = 0;
  return integer_mode == 1 ? integers[0] : values[0];
}

// A field that fails to read as an integer: not finite or out of range.
bool integer_out_of_range(double value) {
  return !std::isfinite(value) || std::fabs(value) > 2147483647.0;
}

// A keyword whose cards hold integer fields only, with no title, ID line or
// card-dependent reading, takes a card kept as values without its text: each
// value then stands for the field of its position, as a comma-separated card
// of plain non-negative integers reads.
bool reads_values(const KeywordLayout& layout) {
  if (layout.title_width != 0 || layout.id_line != 0 || layout.command_code == command_contact ||
      layout.command_code == command_transform || layout.command_code == command_include_binary) {
    return false;
  }
  return std::all_of(layout.fields.begin(), layout.fields.end(),
                     [](const CardField& field) { return field.kind == FieldKind::integer; });
}

struct Field {
  std::string_view text;    // columns of the card being read
  bool expression = false;  // classed an expression by comma-mode scanning
};

// Reads one keyword's entries; one object per call.
class EntryReader {
 public:
  explicit EntryReader(const KeywordSetup& setup)
      : layout_(setup.layout),
        code_(setup.layout.command_code),
        family_(setup.family_code),
        subtype_(setup.subtype),
        state_(deck_read_state),
        ikey_(db_slot("ip_ikey", code_, "i")),
        rkey_(db_slot("ip_rkey", code_, "r")),
        ckey_(db_slot("ip_ckey", code_, "c")),
        ifcn_(db_slot("ip_ifcn", code_, "i")),
        rfcn_(db_slot("ip_rfcn", code_, "r")),
        ipos_(db_slot("ip_ipos", code_, "i")),
        values_allowed_(reads_values(setup.layout)) {}

  void read();

 private:
  // Appending to the records of this code: the values wait in order, per
  // record, and go to the records together (flush) once an entry is read or
  // before an error is reported. The entry's position goes at once: error
  // reports find the entry's file and line there.
  void append_int(int32_t value) { pending_ints_.push_back(value); }
  void append_real(double value) { pending_reals_.push_back(value); }
  void append_text(std::string_view text) { pending_text_.append(text); }
  void append_int_reference(int32_t value) {
    if (layout_.function_data == 1) pending_int_references_.push_back(value);
  }
  void append_real_reference(double value) {
    if (layout_.function_data == 1) pending_real_references_.push_back(value);
  }
  void append_position(const DeckCard& card) {
    const int32_t position[2] = {card.file_index, card.line};
    db_append(ipos_, position, 2);
  }
  void flush();

  void write_entry_width();
  void expect_entries_like_the_first(int32_t cards_before, const int64_t stored_before[6]);
  bool next_card();  // false when the card ends the keyword
  void show_progress();
  int32_t field_count() const { return static_cast<int32_t>(layout_.fields.size()); }
  int32_t entry_number() const { return command_count[code_] + 1; }
  // Line of the current card relative to the entry's first line (1 = first).
  int32_t line_offset() const { return state_.card.line - first_line_ + 1; }
  void report(int32_t message_code, int32_t field_position) {
    flush();
    input_error(family_, entry_number(), line_offset(), field_position, message_code, 1);
  }

  bool read_entry();  // false when the keyword has ended
  bool read_title();
  void write_title();
  void read_fields_of_card();
  Field extract_field(std::string& card, bool comma_mode, int32_t width, size_t& column);
  void point_out_run_over(const std::string& card, const Field& field, size_t next_column, int32_t position);
  bool evaluate_expression(const Field& field, int32_t integer_mode, int32_t position,
                           double& value, int32_t& reference);
  void integer_field(const Field& field, int32_t position);
  void finish_integer(int32_t value, int32_t reference, int32_t position);
  void fields_of_values();
  void real_field(const Field& field, int32_t position);
  void text_field(const Field& field);
  void list_field(const Field& field, int32_t position);
  int32_t offset_of_class(int32_t id_class) const;
  void store_integer(int32_t value, int32_t reference);
  void end_of_data();
  void default_fields(int32_t up_to);

  const KeywordLayout& layout_;
  const int32_t code_;
  const int32_t family_;
  const int32_t subtype_;
  DeckReadState& state_;
  // The segments of this code's records, looked up once per keyword.
  const DbSlot ikey_, rkey_, ckey_, ifcn_, rfcn_, ipos_;
  // Cards kept as values may come as such (see reads_values).
  const bool values_allowed_;
  // Values not yet in the records (see flush).
  std::vector<int32_t> pending_ints_, pending_int_references_;
  std::vector<double> pending_reals_, pending_real_references_;
  std::string pending_text_;
  int32_t offsets_[5] = {0, 0, 0, 0, 0};
  int32_t transform_number_ = 0;
  int32_t curve_quantity_[2] = {0, 0};
  int32_t cards_read_ = 0;

  // The entry being read.
  int32_t x_ = 1;  // current field
  int32_t first_line_ = 0;
  bool begun_ = false;  // anything of the entry beyond its position is read
  bool id_stored_ = false;
  bool title_pending_ = false;
  std::string title_;
  std::string card_;  // the card whose fields are being read
  size_t card_text_end_ = 0;  // columns of card_ up to its last non-blank
};

template <typename T>
void append_pending(const DbSlot& slot, std::vector<T>& values) {
  if (values.empty()) return;
  db_append(slot, values.data(), static_cast<int32_t>(values.size()));
  values.clear();
}

void EntryReader::flush() {
  append_pending(ikey_, pending_ints_);
  append_pending(rkey_, pending_reals_);
  append_pending(ifcn_, pending_int_references_);
  append_pending(rfcn_, pending_real_references_);
  if (!pending_text_.empty()) {
    db_append(ckey_, pending_text_.data(), static_cast<int32_t>(pending_text_.size()));
    pending_text_.clear();
  }
}

void EntryReader::write_entry_width() {
  int64_t integers = layout_.id_line;
  int64_t reals = 0;
  int64_t characters = 0;
  for (const CardField& field : layout_.fields) {
    if (field.kind == FieldKind::integer) ++integers;
    if (field.kind == FieldKind::real) ++reals;
    if (field.kind == FieldKind::text) characters += field.width;
  }
  const int64_t repeated = layout_.repeated_card != 0 ? 1 : 0;
  entry_width[code_][0] = integers + repeated;
  entry_width[code_][1] = reals + repeated;
  // The title is stored with each entry, ahead of its text fields.
  entry_width[code_][3] = layout_.title_width + characters + repeated;
}

void EntryReader::show_progress() {
  const int32_t total = stored_card_total();
  if (total > 0 && state_.progress_percent < 100LL * deck_card_counter / total) {
    state_.progress_percent += 2;
    print_progress(state_.progress_percent, "Reading input");
  }
}

bool EntryReader::next_card() {
  for (;;) {
    if (values_allowed_) {
      deck_read_values_or_line(state_.card);
    } else {
      deck_read_line(state_.card);
    }
    show_progress();
    const char first = state_.card.text[0];
    if (first == '$' || first == '#') continue;
    if (columns_read(state_.card.text, 1, "*REPEAT_CYCLE")) {
      apply_repeat_cycle_card(state_.card.text);
      continue;
    }
    ++cards_read_;
    return !ends_keyword(state_.card);
  }
}

void EntryReader::read() {
  if (code_ != command_transform) compose_transform(state_.transforms, offsets_);
  transform_number_ = static_cast<int32_t>(state_.transforms.events.size());
  write_entry_width();
  const int32_t cards_before = deck_card_counter;
  const int64_t stored_before[6] = {db_stored(ikey_), db_stored(rkey_), db_stored(ckey_),
                                    db_stored(ifcn_), db_stored(rfcn_), db_stored(ipos_)};
  const bool more = read_entry();
  flush();
  if (!more) return;
  expect_entries_like_the_first(cards_before, stored_before);
  while (read_entry()) {
    flush();
  }
  flush();
}

// Room for the rest of the keyword, taken as entries like the first one over
// the stored cards up to the next keyword: the records then grow once instead
// of moving the later segments at every growth. Only a size hint; a keyword
// whose entries differ grows as usual.
void EntryReader::expect_entries_like_the_first(int32_t cards_before, const int64_t stored_before[6]) {
  const int32_t cards_per_entry = deck_card_counter - cards_before;
  if (cards_per_entry <= 0) return;
  const int64_t entries_left = cards_before_next_keyword(deck_card_counter) / cards_per_entry;
  if (entries_left <= 0) return;
  const DbSlot* slots[6] = {&ikey_, &rkey_, &ckey_, &ifcn_, &rfcn_, &ipos_};
  for (int j = 0; j < 6; ++j) {
    db_expect(*slots[j], (db_stored(*slots[j]) - stored_before[j]) * entries_left);
  }
}

// Reads one entry; false when the keyword's data has ended.
bool EntryReader::read_entry() {
  x_ = 1;
  begun_ = false;
  id_stored_ = false;
  title_pending_ = false;
  title_.assign(static_cast<size_t>(layout_.title_width), ' ');
  const bool has_data = next_card();
  if (has_data || code_ == command_transform) {
    append_position(state_.card);
    first_line_ = state_.card.line;
  }
  if (!has_data) {
    if (cards_read_ == 1 && code_ != command_transform) {
      append_position(state_.card);
      first_line_ = state_.card.line;
      report(message_no_input, 0);
      return false;
    }
    end_of_data();
    return false;
  }
  if (layout_.title_width > 0 && !read_title()) {
    end_of_data();
    return false;
  }

  if (code_ == command_contact) {
    // The contact ID card may be left out: a first card with more than ten
    // characters or two commas is already the second card.
    const std::string_view text = trim(state_.card.text);
    if (text.size() > 10 || std::count(text.begin(), text.end(), ',') >= 2) {
      store_integer(command_count[code_] + 1, 0);
      id_stored_ = true;
      x_ = 2;
    }
  } else if (layout_.id_line == 1) {
    int32_t id = read_id_line(state_.card.text, transform_number_);
    if (id != 0) {
      const int32_t id_class = layout_.id_class[1];
      if (transform_number_ != 0 && id > 0 && id_class >= 1 && id_class <= 5) {
        id += offsets_[id_class - 1];
      }
    }
    append_int(id);
    append_int_reference(0);
    id_stored_ = true;
    begun_ = true;
    if (id != 0 && !next_card()) {
      end_of_data();
      return false;
    }
  }

  for (;;) {
    read_fields_of_card();
    if (x_ > field_count()) {
      const int32_t last_card = layout_.fields.back().card;
      if (layout_.repeated_card != 0 && layout_.repeated_card == last_card) {
        x_ = 1;
        while (layout_.fields[x_ - 1].card != layout_.repeated_card) ++x_;
        if (!next_card()) {
          end_of_data();
          return false;
        }
        continue;
      }
      command_count[code_] += 1;
      if (code_ == command_transform) {
        next_card();
        return false;
      }
      return true;
    }
    if (!next_card()) {
      end_of_data();
      return false;
    }
  }
}

// Title cards at the start of an entry: a card holding only a quoted text is
// the title and is consumed; a quoted text among other fields is the title
// too, and the card is read as data. False when the keyword ends instead.
bool EntryReader::read_title() {
  std::string quoted;
  bool lone = false;
  while (last_quoted_text(state_.card.text, quoted, lone)) {
    const std::string text = std::string(trim(state_.transforms.title_path)) +
                             std::string(trim(quoted));
    title_ = pad_right(text, layout_.title_width);
    title_pending_ = true;
    begun_ = true;
    if (!lone) break;
    if (!next_card()) return false;
  }
  write_title();
  return true;
}

void EntryReader::write_title() {
  append_text(title_);
  title_pending_ = false;
  begun_ = true;
}

Field EntryReader::extract_field(std::string& card, bool comma_mode, int32_t width,
                                 size_t& column) {
  Field field;
  if (!comma_mode) {
    const size_t end = column + static_cast<size_t>(width);
    if (end <= line_width) field.text = std::string_view(card).substr(column, static_cast<size_t>(width));
    column = end;
    return field;
  }
  if (column >= line_width) return field;
  // The blanks after the card's last text change nothing and end no field:
  // a field reaching them runs to the card's end.
  const size_t text_end = std::min(card_text_end_, static_cast<size_t>(line_width));
  int depth = 0;
  size_t c = column;
  for (; c < text_end; ++c) {
    if (card[c] == '[') card[c] = '(';
    if (card[c] == ']') card[c] = ')';
    if (card[c] == '(') ++depth;
    if (card[c] == ')') --depth;
    if (card[c] == ',' && depth == 0) break;
  }
  const size_t scanned = c;
  if (c >= text_end) c = line_width;
  field.text = std::string_view(card).substr(column, c - column);
  for (size_t k = column; k < scanned; ++k) {
    const char ch = card[k];
    const char before = k > 0 ? card[k - 1] : ' ';
    const bool operator_sign = ch == '%' || ch == '/' || ch == '[' || ch == '(' || ch == '*';
    if (operator_sign || ((ch == '+' || ch == '-') && before != 'E')) {
      field.expression = true;
    }
  }
  column = c + 1;
  return field;
}

void EntryReader::read_fields_of_card() {
  if (state_.card.value_count > 0) {
    fields_of_values();
    return;
  }
  if (title_pending_) write_title();
  begun_ = true;
  const int32_t card_number = layout_.fields[x_ - 1].card;
  const CardField& first = layout_.fields[x_ - 1];
  const bool long_text = first.kind == FieldKind::text && (first.width == 80 || first.width == 160);
  const bool comma_mode = !long_text && card_format_kind(state_.card.text) != 1;
  // The fields are views of the card; comma-mode reading, which may change
  // it, reads a copy.
  if (comma_mode) card_ = state_.card.text;
  std::string& card = comma_mode ? card_ : state_.card.text;
  card_text_end_ = text_length(card);
  size_t column = 0;
  int32_t position = 1;
  while (x_ <= field_count() && layout_.fields[x_ - 1].card == card_number) {
    const CardField& spec = layout_.fields[x_ - 1];
    const Field field = extract_field(card, comma_mode, spec.width, column);
    if (!comma_mode && spec.kind == FieldKind::real) point_out_run_over(card, field, column, position);
    switch (spec.kind) {
      case FieldKind::integer:
        integer_field(field, position);
        break;
      case FieldKind::real:
        real_field(field, position);
        break;
      case FieldKind::text:
        text_field(field);
        break;
      case FieldKind::list:
        list_field(field, position);
        break;
    }
    ++x_;
    ++position;
  }
}

// A real that fills its whole field, followed by a field that holds only one
// to three digits at its start, is most likely one longer number typed past
// its columns: the reader would take the two parts as two values. Legal, so
// a warning, never a stop.
void EntryReader::point_out_run_over(const std::string& card, const Field& field, size_t next_column,
                                     int32_t position) {
  if (field.text.empty() || field.text.find(' ') != std::string_view::npos) return;
  if (x_ >= field_count()) return;
  const CardField& next = layout_.fields[static_cast<size_t>(x_)];
  if (next.card != layout_.fields[static_cast<size_t>(x_ - 1)].card) return;
  if (next_column + static_cast<size_t>(next.width) > static_cast<size_t>(line_width)) return;
  const std::string_view next_text = std::string_view(card).substr(next_column, static_cast<size_t>(next.width));
  size_t digits = 0;
  while (digits < next_text.size() && next_text[digits] >= '0' && next_text[digits] <= '9') ++digits;
  if (digits < 1 || digits > 3) return;
  if (next_text.find_first_not_of(' ', digits) != std::string_view::npos) return;
  flush();
  input_attention(family_, entry_number(), line_offset(), position, message_number_runs_over,
                  warning_number_runs_over);
}

// The fields of a card kept as values: the value of each position, 0 past
// the last (a blank field).
void EntryReader::fields_of_values() {
  if (title_pending_) write_title();
  begun_ = true;
  const int32_t card_number = layout_.fields[x_ - 1].card;
  const DeckCard& card = state_.card;
  for (int32_t position = 1; x_ <= field_count() && layout_.fields[x_ - 1].card == card_number;
       ++position, ++x_) {
    finish_integer(position <= card.value_count ? card.values[position - 1] : 0, 0, position);
  }
}

int32_t EntryReader::offset_of_class(int32_t id_class) const {
  if (id_class >= 1 && id_class <= 5) return offsets_[id_class - 1];
  if (id_class == id_class_entity_type && state_.last_integer_class != 0) {
    return offsets_[state_.last_integer_class - 1];
  }
  return 0;
}

// Evaluates the field when it is an expression (classed so by the comma
// scan, or naming fcn or fld); false for a plain value.
bool EntryReader::evaluate_expression(const Field& field, int32_t integer_mode, int32_t position,
                                      double& value, int32_t& reference) {
  const bool names_field_or_function =
      field.text.find('f') != std::string_view::npos &&
      (field.text.find("fcn") != std::string_view::npos || field.text.find("fld") != std::string_view::npos);
  const bool expression = field.expression || names_field_or_function;
  if (!expression) return false;
  set_error_context(family_, entry_number(), line_offset(), position);
  value = field_expression_value(field.text, integer_mode, transform_number_, reference);
  return true;
}

void EntryReader::integer_field(const Field& field, int32_t position) {
  int32_t value = 0;
  int32_t reference = 0;
  double result = 0.0;
  if (evaluate_expression(field, 1, position, result, reference)) {
    if (integer_out_of_range(result)) {
      report(message_invalid_format, position);
      return;
    }
    value = static_cast<int32_t>(std::lround(result));
  } else if (!std::all_of(field.text.begin(), field.text.end(),
                          [](char ch) { return ch == ' ' || ch == '-' || (ch >= '0' && ch <= '9'); }) ||
             !parse_integer(field.text, value)) {
    report(number_message(field.text), position);
    return;
  }
  finish_integer(value, reference, position);
}

// An integer field's value as read: the subtype, transform and ID offsets
// applied and stored.
void EntryReader::finish_integer(int32_t value, int32_t reference, int32_t position) {
  if (code_ == command_include_binary) {
    // The card's own transform ID and unit system stay: the keyword has no
    // subtype, and a blank or 0 transform takes the enclosing block's.
    if (x_ == layout_.transform_field && value == 0) value = transform_number_;
  } else if (x_ == layout_.subtype_field) {
    value = subtype_;
  } else if (x_ == layout_.transform_field) {
    value = transform_number_;
  }
  if (transform_number_ != 0 && value > 0) {
    // An ID moved past the largest 32-bit value by its include's offset
    // cannot be held: it is refused at its field.
    const int64_t moved = int64_t{value} + offset_of_class(layout_.id_class[layout_.id_line + x_]);
    if (integer_out_of_range(static_cast<double>(moved))) {
      report(message_invalid_format, position);
      return;
    }
    value = static_cast<int32_t>(moved);
  }
  // The end marker of repeated cards would end the entry's list there (a
  // set would silently lose its later members): no field may hold it.
  if (layout_.repeated_card != 0 && value == set_end_marker) {
    report(message_invalid_format, position);
    return;
  }
  if (family_ == command_curve && (x_ == 4 || x_ == 5)) curve_quantity_[x_ - 4] = value;
  if (code_ == command_function && x_ == 7) value = state_.block_unit_system;
  if (code_ == command_unit_system && x_ == 1) {
    // 0 names no system; the seven systems are 1 to 7.
    if (value < 0 || value > 7) {
      report(message_invalid_unit_system, position);
      return;
    }
    model_unit_system = value;
  }
  store_integer(value, reference);
}

void EntryReader::store_integer(int32_t value, int32_t reference) {
  append_int(value);
  state_.last_integer_class = entity_type_id_class(value);
  if (transform_number_ != 0 && reference > 0) reference += offsets_[4];
  append_int_reference(reference);
}

void EntryReader::real_field(const Field& field, int32_t position) {
  double value = 0.0;
  int32_t reference = 0;
  if (!evaluate_expression(field, 0, position, value, reference) && !parse_real(field.text, value)) {
    report(number_message(field.text), position);
    return;
  }

  const int32_t block = state_.block_unit_system;
  if (block != 0) {
    if (family_ != command_curve) {
      value = convert_field_units(family_, x_, block, value);
    } else if (layout_.fields[x_ - 1].card == 2) {
      const int32_t target = unit_block_target_system(model_unit_system);
      if (block != target && curve_quantity_[0] == 0 && curve_quantity_[1] == 0) {
        report(message_units_need_quantities, position);
        return;
      }
      const int32_t quantity = position <= 2 ? curve_quantity_[position - 1] : 0;
      value = convert_quantity(value, quantity, block);
    }
  }
  // An infinity or a NaN comes only from an expression ([7850/0]) or a unit
  // conversion that overflows, and no field takes one: it would reach the
  // model's masses, stresses and every output. A field that refers to a
  // curve or function is evaluated again later and is left to it.
  if (reference == 0 && !std::isfinite(value)) {
    report(message_invalid_value, position);
    return;
  }
  if (transform_number_ != 0 && value > 0.0) {
    const int32_t id_class = layout_.id_class[layout_.id_line + x_];
    if (id_class >= 1 && id_class <= 5) value += offsets_[id_class - 1];
  }
  if (x_ == layout_.subtype_field) value = subtype_;
  if (x_ == layout_.transform_field) value = transform_number_;
  // The real end marker ends the lists of curves, paths, tables and maps.
  if (layout_.repeated_card != 0 && value == real_end_marker) {
    report(message_invalid_format, position);
    return;
  }
  append_real(value);
  if (transform_number_ != 0 && reference > 0) reference += offsets_[4];
  append_real_reference(reference);
}

void EntryReader::text_field(const Field& field) {
  const int32_t width = layout_.fields[x_ - 1].width;
  std::string text(field.text);
  for (char& ch : text) {
    if (ch == '"') ch = ' ';
  }
  text = pad_right(trim(text), width);
  if (code_ == command_function && (width == 80 || width == 160)) {
    set_error_context(family_, entry_number(), line_offset(), 1);
    double parameters[max_tokens] = {};
    compile_function_parameters(trim(text), transform_number_, parameters);
    pending_reals_.insert(pending_reals_.end(), parameters, parameters + max_tokens);
  }
  append_text(text);
}

void EntryReader::list_field(const Field& field, int32_t position) {
  set_error_context(family_, entry_number(), line_offset(), position);
  // One integer more than a list may hold, so that a list too long shows.
  std::vector<int32_t> values(static_cast<size_t>(list_field_capacity) + 1, 0);
  std::string text(field.text);
  int32_t level = 0;
  int32_t special = 0;
  compile_function_slot(scratch_slot, text, 1, static_cast<int32_t>(text.size()), level, special,
                        0, transform_number_, 0);
  EvaluationOutput output{{}, values};
  evaluate_function(scratch_slot, output, 1, 0);
  // The list ends at its first 0.
  size_t count = 0;
  while (count < values.size() && values[count] != 0) ++count;
  if (count > static_cast<size_t>(list_field_capacity)) {
    flush();
    input_error_value(family_, entry_number(), line_offset(), position, message_invalid_format, 1,
                      list_field_capacity);
    return;
  }
  append_int(static_cast<int32_t>(count));
  pending_ints_.insert(pending_ints_.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
}

// Defaults of fields x_ .. up_to.
void EntryReader::default_fields(int32_t up_to) {
  for (; x_ <= up_to; ++x_) {
    const CardField& spec = layout_.fields[x_ - 1];
    int32_t value = 0;
    if (x_ == layout_.transform_field) value = transform_number_;
    if (x_ == layout_.subtype_field) value = subtype_;
    if (code_ == command_function && x_ == 7) value = state_.block_unit_system;
    switch (spec.kind) {
      case FieldKind::integer:
      case FieldKind::list:
        append_int(value);
        if (spec.kind == FieldKind::integer) append_int_reference(0);
        break;
      case FieldKind::real:
        append_real(value);
        append_real_reference(0.0);
        break;
      case FieldKind::text:
        append_text(std::string(static_cast<size_t>(spec.width), ' '));
        break;
    }
  }
}

// The keyword's data ends within an entry. An entry that has begun (a title,
// an ID line or any field read) is completed and counted, so that its
// recorded position and values stay in step with the entries counted.
void EntryReader::end_of_data() {
  if (!begun_ && code_ != command_transform) return;
  if (title_pending_) write_title();
  if (layout_.repeated_card != 0) {
    int32_t first_repeated = 1;
    while (layout_.fields[first_repeated - 1].card != layout_.repeated_card) ++first_repeated;
    if (x_ < first_repeated) default_fields(first_repeated - 1);
    append_int(set_end_marker);
    append_real(real_end_marker);
    append_text("*");
    append_int_reference(set_end_marker);
    append_real_reference(real_end_marker);
  } else {
    if (layout_.id_line == 1 && !id_stored_) {
      append_int(0);
      append_int_reference(0);
    }
    default_fields(field_count());
  }
  command_count[code_] += 1;
}

}  // namespace

void read_keyword_entries(const KeywordSetup& setup) {
  EntryReader reader(setup);
  reader.read();
}

int32_t read_id_line(std::string_view card, int32_t transform_number) {
  const size_t limit = std::min<size_t>(card.size(), line_width);
  size_t first = 0;
  while (first < limit && card[first] == ' ') ++first;
  if (first >= limit) return 0;
  if (card[first] == '[' || card[first] == '%') {
    int depth = 0;
    for (size_t c = first; c < limit; ++c) {
      if (card[c] == '[' || card[c] == '(') ++depth;
      if (card[c] == ']' || card[c] == ')') --depth;
      if (card[c] == ',' && depth <= 0) return 0;
    }
    const size_t close = card.rfind(']', limit - 1);
    const std::string_view text =
        close != std::string_view::npos && close > first ? card.substr(first, close - first + 1)
                                                         : trim(card.substr(first, limit - first));
    int32_t reference = 0;
    const double value = field_expression_value(text, 1, transform_number, reference);
    if (integer_out_of_range(value)) return 0;
    return static_cast<int32_t>(std::lround(value));
  }
  size_t end = first;
  while (end < limit && std::isdigit(static_cast<unsigned char>(card[end]))) ++end;
  if (end == first) return 0;
  if (end < limit && card[end] != ',' && card[end] != ' ') return 0;
  for (size_t c = end + 1; c < limit; ++c) {
    if (card[c] != ' ') return 0;
  }
  int32_t value = 0;
  if (end - first > 10 || !parse_integer(card.substr(first, end - first), value)) return 0;
  return value;
}

double convert_field_units(int32_t family_code, int32_t field, int32_t unit_system, double value) {
  return convert_quantity(value, field_quantity_code(family_code, field), unit_system);
}

double convert_quantity(double value, int32_t quantity_code, int32_t unit_system) {
  const int32_t quantity = convertible_quantity_code(quantity_code);
  // A block converts into the deck's declared system wherever it stands.
  const int32_t target = unit_block_target_system(model_unit_system);
  if (quantity == 0 || unit_system == 0 || unit_system == target) return value;
  return unit_factor_between(value, quantity, unit_system, target);
}

void compile_function_parameters(std::string_view text, int32_t transform_number,
                                 double parameters[max_tokens]) {
  std::string expression(text);
  int32_t level = 0;
  int32_t special = 0;
  compile_function_slot(scratch_slot, expression, 1, static_cast<int32_t>(expression.size()), level,
                        special, 0, transform_number, 0);
  // Operands that name a deck parameter (an element of one) carry code 4000
  // plus its position in the parameter table.
  for (int32_t k = 0; k < max_tokens; ++k) {
    const int32_t code = ia[ip_function_type + k];
    const int32_t position = code - tok::constant;
    const bool named = code > tok::constant && position <= max_parameters * max_parameter_elements;
    parameters[k] = named ? parameter_table.value[position] : 0.0;
  }
}

int32_t unit_system_from_name(std::string_view card) {
  constexpr std::string_view names[] = {"SI", "MMTONS", "CMGUS", "IPS", "MMKGMS", "CMGS", "MMGMS"};
  int32_t system = 0;
  for (int32_t k = 0; k < 7; ++k) {
    if (columns_read(card, 15, names[k])) system = k + 1;
  }
  return system;
}

void apply_repeat_cycle_card(std::string_view card) {
  const auto number = [card](size_t first) {
    const std::string text(trim(card.substr(first, 10)));
    return text.empty() ? 0 : static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  };
  const int32_t level = number(19);
  if (level >= 1 && level < static_cast<int32_t>(repeat_cycle.size())) {
    repeat_cycle[level] = number(29);
  }
}
