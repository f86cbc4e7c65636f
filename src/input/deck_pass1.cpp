/*
 * Flattens a stack of open input files into one list of stored cards. deck_preprocess makes a
 * Pass1, whose run sizes the segments, opens each top-level file in turn and pumps lines until the
 * stack of levels is empty. Each line passes through handle_line, which settles braces,
 * conditionals and repeat blocks before keyword_line or data_line sees it. Those two may read
 * further lines themselves, push a level for an include or pop one, so the position stamped on a
 * card is that of the top level at the moment of storing. When the last file is done, finish
 * reports blocks left open, stores the closing *END and lists the files.
 */
#include "input/deck_pass1.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <cstdio>
#include <memory>
#include <utility>

#include "database/message_codes.h"
#include "database/segment_batch.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "report/command_codes.h"
#include "input/deck_cards.h"
#include "input/deck_directives.h"
#include "input/deck_line.h"
#include "input/deck_reader.h"
#include "input/deck_services.h"
#include "input/deck_text.h"
#include "input/deck_units.h"
#include "report/input_errors.h"
#include "input/legacy_elements.h"
#include "input/material_objects.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "numerics/expression/parameters.h"
#include "report/output_file_names.h"
#include "state/run_control.h"

namespace {

namespace fs = std::filesystem;

// Segments sized at the start of pass 1: name, kind, slot, entries added.
struct SegmentSize {
  const char* name;
  const char* kind;
  // Counted from 1 within the segment: slot 74 of a segment whose first slot is 500 is slot 573.
  int32_t slot;
  int32_t added;
};

constexpr SegmentSize pass1_segments[] = {
    {"ip_object_idata", "i", 1, 10000},    {"ip_object_cdata", "c", 1, 100000},
    {"ip_ikey", "i", 74, 200},             {"ip_rkey", "r", 74, 200},
    {"ip_transform_idat", "i", 1, 200000}, {"ip_transform_rdat", "r", 1, 300000},
    {"ip_function_ival", "i", 1, 100},     {"ip_function_type", "i", 1, 100},
    {"ip_function_length", "i", 1, 1},     {"ip_function_oper", "i", 1, 400},
    {"ip_function_rval", "r", 1, 100},     {"ip_parameter_name", "c", 1, 100000},
    {"ip_key_unit", "i", 1, key_unit_entries},   {"ip_mat_unit", "i", 1, mat_unit_entries},
    {"ip_comp_unit", "i", 1, comp_unit_entries}, {"ip_geo_unit", "i", 1, geo_unit_entries},
    {"ip_csys_unit", "i", 1, csys_unit_entries}, {"ip_idir_unit", "i", 1, idir_unit_entries},
    {"ip_dmg_unit", "i", 1, dmg_unit_entries},   {"ip_his_unit", "i", 1, his_unit_entries},
};

// The state of one run over all top-level files. levels_ holds the top-level file at the front and
// the file being read at the back. The mode fields reset by clear_modes say how data lines are to
// be taken; they hold until the next keyword or stored "~" card. Conditional and repeat directives
// return before that reset, so a "~if" inside a *PARAMETER block leaves its mode in force.
class Pass1 {
 public:
  void run(const std::vector<TopLevelFile>& files);

 private:
  // Needs an open level, as do file_index, line_number and store. After end_level has popped the
  // last one, none of them may be called.
  InputLevel& level() { return *levels_.back(); }
  int32_t file_index() { return level().file_index; }
  int32_t line_number() { return file_line_counts[static_cast<size_t>(file_index())]; }
  void store(std::string_view text, int32_t wide_flag) {
    store_card(text, file_index(), line_number(), wide_flag, repeats_.depth);
  }
  void clear_modes() {
    parameter_mode_ = false;
    legacy_solid_ = false;
    shell_thickness_ = false;
    function_line_ = 0;
  }

  void open_top_level(const TopLevelFile& file);
  void read_lines();
  void handle_line(DeckLine& line);
  void keyword_line(std::string& line);
  void data_line(std::string& line, int32_t wide_flag);
  void legacy_solid_card(const std::string& line, int32_t wide_flag);
  void include(const std::string& keyword);
  bool include_line(std::string& line);
  void read_transformation_cards();
  void open_include(const std::string& name_line, int32_t name_line_number);
  void end_level();
  void finish();

  std::vector<std::unique_ptr<InputLevel>> levels_;
  // Equal to open_braces_.size(): both grow at "{" and shrink at the matching "}".
  int32_t brace_depth_ = 0;
  // File index and line of each open "{", outermost first.
  std::vector<std::pair<int32_t, int32_t>> open_braces_;
  // File index and line of each open "~if", outermost first.
  std::vector<std::pair<int32_t, int32_t>> open_ifs_;
  // Set by an open brace or by a conditional; while it is true, lines other than braces and
  // conditional directives are thrown away.
  bool drop_ = false;
  ConditionalStack conditionals_;
  RepeatState repeats_;
  bool parameter_mode_ = false;
  int32_t function_line_ = 0;
  bool legacy_solid_ = false;
  LegacyShape last_shape_ = LegacyShape::none;
  bool shell_thickness_ = false;
  bool unit_system_card_next_ = false;
  int32_t generated_id_offset_ = generated_id_base;
  // Position of the line handled last. A further top-level file is entered with it, just as an
  // include is entered with the position of its name line.
  int32_t last_file_ = 1;
  int32_t last_line_ = 0;
  // The keyword whose data the last lines were, and whether a data card of
  // it came last (for deck_cut_off).
  DeckCutOff last_data_;
  bool data_last_ = false;
};

}  // namespace

void size_deck_segments() {
  // One growth per array: the segments above the tables move once, not once
  // per table.
  std::map<int64_t, int64_t> by_slot[4];
  for (const SegmentSize& segment : pass1_segments) {
    int64_t first = 0, after = 0;
    db_find_slots(segment.name, first, after, segment.kind);
    // Adds up instead of assigning, so rows that fell on the same slot of one kind would grow it
    // by their sum.
    by_slot[db_kind_index(segment.kind)][first + segment.slot - 1] += segment.added;
  }
  for (int kind = 0; kind < 4; ++kind) {
    if (!by_slot[kind].empty()) db_resize_slots(kind, by_slot[kind]);
  }
  // Has to follow the resizes: growing a segment moves those above it, so offsets taken earlier
  // would point to the old places.
  fill_unit_tables(ia + ip_key_unit, ia + ip_mat_unit, ia + ip_comp_unit, ia + ip_geo_unit,
                   ia + ip_csys_unit, ia + ip_dmg_unit, ia + ip_his_unit);
}

namespace {

void Pass1::run(const std::vector<TopLevelFile>& files) {
  deck_cut_off = {};
  reset_deck_cards();
  // Entry 0 is a placeholder, since file indexes start at 1. Without it the first file's count
  // would lie outside the vector.
  file_line_counts.assign(1, 0);
  unformatted_text_length = 0;
  deck_unit_system = 0;
  deck_segment_sizing();
  for (const TopLevelFile& file : files) {
    open_top_level(file);
    // Each top-level file starts out being read, even when the one before ended inside a dropped
    // block. The brace and conditional records are kept, so finish can still name what was left
    // open.
    drop_ = false;
    read_lines();
  }
  finish();
}

// Failures here end the program, whereas a bad include is reported as an input error and the pass
// goes on. A path that does not exist slips past the first test and is caught when the stream
// fails to open.
void Pass1::open_top_level(const TopLevelFile& file) {
  auto top = std::make_unique<InputLevel>();
  top->path = file.name;
  top->folder = file.folder;
  std::error_code error;
  if (fs::exists(top->path, error) && !fs::is_directory(top->path, error) &&
      !fs::is_regular_file(top->path, error)) {
    // A device, a pipe or a socket may never end (i=/dev/zero): a deck is
    // a file.
    std::printf("Error: input file %s is not a regular file\n", file.name.c_str());
    // 41 is the number of characters in the leading text. The other report calls follow the same
    // pattern (31, 15, 17 and 2), so a change of wording needs a change of count.
    report_text("Error: input file is not a regular file: ", file.name, 41);
    exit_program(1);
  }
  top->stream.open(top->path, std::ios::binary);
  // The folder test is separate because on some platforms opening a folder as a stream succeeds.
  if (!top->stream || fs::is_directory(top->path, error)) {
    std::printf("Error: can not find input file %s\n", file.name.c_str());
    report_text("Error: can not find input file ", file.name, 31);
    exit_program(1);
  }
  // Cleared for each file, so a cut-off end of an earlier deck is forgotten once a later one
  // opens.
  deck_cut_off = {};
  top->canonical = canonical_path(top->path);
  top->file_index = enter_input_file(file.name, last_file_, last_line_);
  // Gives the new index its line counter before any line is read; the counters of earlier files
  // keep their values.
  file_line_counts.resize(input_file_names.size(), 0);
  levels_.push_back(std::move(top));
}

// One loop serves all nesting: an include pushed while a line is handled is read from the next
// turn on, and when it is popped the including file carries on where it stood.
void Pass1::read_lines() {
  DeckLine line;
  while (!levels_.empty()) {
    deck_next_line(level(), line);
    // Title and comment lines are no cards of the function: a comment
    // between *FUNCTION and its first card must not make that card an
    // expression line (whose words are left as they stand).
    if (function_line_ != 0 && line.text[0] != '"' && line.text[0] != '#' && line.text[0] != '$')
      ++function_line_;
    if (line.end_of_file) {
      // Concerns the top-level file running out of lines. An *END reaches end_level through
      // keyword_line instead and leaves deck_cut_off empty.
      if (levels_.size() == 1) deck_cut_off = data_last_ ? last_data_ : DeckCutOff{};
      end_level();
      continue;
    }
    handle_line(line);
  }
}

// The order of the tests matters. Braces come first, so they are counted inside a false
// conditional too. Conditional directives come before the drop_ test, so their nesting stays right
// in dropped text. Repeat blocks, modes and last_data_ come after it, so dropped lines have no
// effect on them.
void Pass1::handle_line(DeckLine& deck_line_read) {
  std::string& line = deck_line_read.text;
  last_file_ = file_index();
  last_line_ = line_number();
  if (line[0] == '{') {
    ++brace_depth_;
    open_braces_.emplace_back(file_index(), line_number());
    drop_ = true;
    return;
  }
  if (line[0] == '}') {
    // A "}" without an open "{" leaves the depth at 0 instead of taking it below.
    if (brace_depth_ > 0) {
      --brace_depth_;
      open_braces_.pop_back();
    }
    if (brace_depth_ == 0) drop_ = false;
    // Must follow the line above: closing the outermost brace ends the dropping, unless a
    // conditional around the block still calls for it. In "{ { } }" the depth runs 1, 2, 1, 0, and
    // the test above takes effect at the last brace.
    if (conditionals_drop(conditionals_)) drop_ = true;
    return;
  }
  if (line[0] == '~') lowercase_directive(line);
  set_error_context(code_parameter, 1, file_index(), line_number());
  const size_t open_levels = conditionals_.size();
  if (line[0] == '~' && conditional_directive(line, conditionals_, brace_depth_, repeats_.depth,
                                             drop_, file_index(), line_number())) {
    // Comparing the stack size before and after tells an opening directive from a closing one. A
    // directive that leaves the size unchanged leaves open_ifs_ alone as well.
    if (conditionals_.size() > open_levels) open_ifs_.emplace_back(file_index(), line_number());
    if (conditionals_.size() < open_levels) open_ifs_.pop_back();
    return;
  }
  if (drop_) return;
  if (columns_read(line, 1, "~repeat ")) {
    open_repeat_block(repeats_, line, file_index(), line_number());
    return;
  }
  if (columns_read(line, 1, "~end_repeat")) {
    close_repeat_block(repeats_, file_index(), line_number());
    return;
  }
  if (line[0] == '*') {
    // The word ends at the first blank or comma: "*PART,1" is kept as "*PART".
    last_data_.keyword = std::string(trim(line.substr(0, line.find_first_of(" ,"))));
    data_last_ = false;
  } else if (line[0] != '~' && line[0] != '#' && line[0] != '$' && text_length(line) != 0) {
    last_data_.file_index = file_index();
    last_data_.line = line_number();
    data_last_ = true;
  }
  if (line[0] == '~') {
    clear_modes();
    substitute_symbolic_words(line);
    store(line, deck_line_read.wide_flag);
  } else if (line[0] == '*') {
    keyword_line(line);
  } else {
    data_line(line, deck_line_read.wide_flag);
  }
}

// Keywords fall into three groups: those replaced by other cards or acted on at once, which return
// early; those that set a mode for their data lines and are then stored; and the rest, which are
// just stored. clear_modes runs first, so no mode outlives its keyword.
void Pass1::keyword_line(std::string& line) {
  clear_modes();
  // Comes before the comparisons below, which are written in capitals.
  upcase_plain_fields(line, line_width, LineMask{});
  if (columns_read(line, 1, "*ELEMENT_SOLID")) {
    legacy_solid_ = true;
    // Makes the first element differ from the last shape, so that legacy_solid_card stores a shape
    // keyword ahead of it. The *ELEMENT_SOLID line itself is not stored here.
    last_shape_ = LegacyShape::none;
    return;
  }
  if (columns_read(line, 1, "*ELEMENT_SHELL_THICKNESS")) {
    shell_thickness_ = true;
    store("*ELEMENT_SHELL", 0);
    return;
  }
  if (columns_read(line, 1, "*INCLUDE")) {
    include(line);
    return;
  }
  if (columns_read(line, 2, "FUNCTION")) {
    function_line_ = 1;
  } else if (columns_read(line, 2, "PARAMETER ") || columns_read(line, 2, "PARAMETER,")) {
    // The blank or comma keeps longer keywords that merely begin with PARAMETER out of this mode.
    parameter_mode_ = true;
  } else if (columns_read(line, 2, "END ")) {
    // Closes the current level alone: an *END in an included file returns to the including file,
    // and the lines after it are not read.
    end_level();
    return;
  } else if (columns_read(line, 2, "MAT_LIBRARY")) {
    if (matlib_load_status != 0) {
      // Each load status has its own message number: status 2 gives message 177.
      input_error(code_mat_library, 1, file_index(), line_number(), 175 + matlib_load_status, 1);
      return;
    }
    mat_library_command(level(), generated_id_offset_, repeats_.depth);
    return;
  } else if (columns_read(line, 2, "MAT_OBJECT")) {
    mat_object_command(level(), generated_id_offset_, repeats_.depth);
    return;
  } else if (columns_read(line, 2, "UNIT_SYSTEM") && deck_unit_system == 0) {
    unit_system_card_next_ = true;
  }
  store(line, 0);
}

void Pass1::data_line(std::string& line, int32_t wide_flag) {
  if (line[0] == '#' || line[0] == '$') return;
  if (legacy_solid_) {
    legacy_solid_card(line, wide_flag);
    return;
  }
  // An element takes two lines here. The first is stored under the *ELEMENT_SHELL keyword already
  // written; the second, its thickness line, is read and left out.
  if (shell_thickness_) {
    store(line, 0);
    const DeckLine thickness = deck_next_line(level());
    if (function_line_ != 0 && thickness.text[0] != '"') ++function_line_;
    // The read above has used up the end of the file, so the level is closed here and not left to
    // read_lines.
    if (thickness.end_of_file) end_level();
    return;
  }
  if (parameter_mode_) {
    // At deck level the line is evaluated at once and also stored, since pass 2 reads *PARAMETER
    // blocks again from the stored cards. Inside a repeat block it is stored without being
    // evaluated.
    if (repeats_.depth == 0) {
      set_error_context(code_parameter, 1, file_index(), line_number());
      read_parameter_line(line, 0, 0, 0);
    }
    store(line, wide_flag);
    return;
  }
  if (function_line_ > 2) {
    store(line, wide_flag);
    return;
  }
  substitute_symbolic_words(line);
  if (unit_system_card_next_) {
    // The deck's unit system, so that unit blocks before this card convert
    // into it too.
    unit_system_card_next_ = false;
    int32_t values[1] = {0};
    // An unreadable or out-of-range value leaves deck_unit_system at 0, so a later *UNIT_SYSTEM
    // card is looked at in turn. Once a valid value is set, further ones are stored without being
    // read here.
    if (read_card_integers(line, 0, values, 1) && values[0] >= 1 && values[0] <= 7) {
      deck_unit_system = values[0];
    }
  }
  store(line, wide_flag);
}

// Accepts two layouts: all ten integers on one line, or two on the first line and eight nodes on
// the next. Each element is then stored under the keyword of the shape it is classified as.
void Pass1::legacy_solid_card(const std::string& line, int32_t wide_flag) {
  const int32_t kind = card_format_kind(line);
  // Such a line is passed on unchanged under a keyword of its own. last_shape_ has to be reset
  // with it, because the keyword now in force in the stored deck is no longer that of the last
  // shape.
  if (kind == -1) {
    store("*ELEMENT_SOLID", 0);
    store(line, wide_flag);
    last_shape_ = LegacyShape::none;
    return;
  }
  LegacySolidValues values{};
  if (!read_card_integers(line, kind, values.data(), 10)) {
    input_error(code_element_solid, 1, file_index(), line_number(), message_unreadable_input, 1);
    return;
  }
  // Four zeros in the first node places mean that the nodes stand on the next line. For "7 3" the
  // values 7 and 3 stay in places 0 and 1, and the next line fills places 2 to 9.
  if (values[2] == 0 && values[3] == 0 && values[4] == 0 && values[5] == 0) {
    const DeckLine nodes = deck_next_line(level());
    if (nodes.end_of_file) {
      // The element's node line is missing: say so instead of losing it.
      input_error(code_element_solid, 1, file_index(), line_number(), message_unexpected_end_of_file, 0);
      // Comes after the error report, which takes its file and line from this level.
      end_level();
      return;
    }
    // Any kind other than 1, including -1, is read as kind 0 here.
    if (!read_card_integers(nodes.text, card_format_kind(nodes.text) == 1 ? 1 : 0,
                            values.data() + 2, 8)) {
      input_error(code_element_solid, 1, file_index(), line_number(), message_unreadable_input, 1);
      return;
    }
  }
  const LegacySolidCard element = classify_legacy_solid(values);
  // Neighbours of the same shape share one keyword: elements of shapes A, A, B, A store three
  // keywords, not four.
  if (element.shape != last_shape_) store(legacy_shape_keyword(element.shape), 0);
  last_shape_ = element.shape;
  // Kept as values where the card reader gives them the same meaning as the
  // text: IDs of 0 and above (a negative one reads as an expression), at
  // deck level (repeat blocks replay their cards as text).
  const bool plain = std::all_of(element.values, element.values + element.count,
                                 [](int32_t value) { return value >= 0; });
  if (plain && repeats_.depth == 0) {
    store_legacy_card(element.values, element.count, file_index(), line_number());
    return;
  }
  std::string card;
  legacy_card_text(element.values, element.count, card);
  store(card, legacy_card_wide_flag(element.count));
}

// Next line of an include command, straight from the stream; false at end.
bool Pass1::include_line(std::string& line) {
  if (level().replaying) {
    const DeckLine next = deck_next_line(level());
    line = next.text;
    return !next.end_of_file;
  }
  if (!read_raw_line(level(), line)) return false;
  const size_t first = line.find_first_not_of(' ');
  // Takes off leading blanks so that callers can test line[0] for a marker; a wholly blank line is
  // left as it is.
  if (first != std::string::npos && first > 0) line = deck_line(line.substr(first));
  return true;
}

// Searches for the name line itself, past comments, brace blocks and titles, because these lines
// do not go through handle_line. A binary include is then stored as a card for the card reader;
// any other is opened as a new level.
void Pass1::include(const std::string& keyword) {
  // Columns count from 1, so in *INCLUDE_BINARY the word BINARY starts at column 10.
  const bool binary = columns_read(keyword, 10, "BINARY");
  std::string title;
  std::string line;
  while (true) {
    if (!include_line(line)) {
      input_error(code_include, 1, file_index(), line_number(), message_unexpected_end_of_file, 1);
      return;
    }
    if (line[0] == '$' || line[0] == '#') continue;
    if (line[0] == '{') {
      // Nesting is counted locally and brace_depth_ is untouched. If the file ends inside the
      // block, the next include_line call fails and the error above is reported.
      int32_t depth = 1;
      while (depth > 0 && include_line(line)) {
        if (line[0] == '{') ++depth;
        if (line[0] == '}') --depth;
      }
      continue;
    }
    const CardMask card = mask_card_text(line);
    // A line with a lone quote sets the title, even to an empty one, and the search goes on. Any
    // other line is the name line, and a quoted text on it replaces a title read before.
    if (!card.quoted.empty() || card.lone_quote) title = card.quoted;
    if (!card.lone_quote) break;
  }
  // Saved now because read_transformation_cards reads on and moves the count, while errors about
  // the file should point at its name.
  const int32_t name_line_number = line_number();
  if (binary) {
    // "name[, transform ID[, unit system]]": the name ends at the first
    // comma. The card is stored in its fixed columns (the resolved name in
    // 1-80, the two fields in 81-90 and 91-100) for the card reader.
    const std::string_view card_text = trim(line);
    const size_t comma = card_text.find(',');
    const std::string name(trim(card_text.substr(0, comma)));
    std::string fields[2];
    if (comma != std::string_view::npos) {
      std::string_view rest = card_text.substr(comma + 1);
      // Absent fields come out empty: "a.bin,,3" gives an empty first field and "3" as the second.
      // Text after a third comma is ignored.
      for (std::string& field : fields) {
        const size_t next = rest.find(',');
        field = std::string(trim(rest.substr(0, next)));
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
      }
    }
    const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : level().folder / name;
    const std::string text = path.string();
    // A longer name or field would run into the columns of the next one, so it is refused, not
    // cut. The keyword is stored after this test, so a refused include leaves no keyword without
    // its card.
    const bool too_long = text.size() > static_cast<size_t>(short_card_width) || fields[0].size() > 10 ||
                          fields[1].size() > 10;
    if (too_long) {
      input_error_value(code_include, 1, file_index(), name_line_number, message_unreadable_input, 1,
                        short_card_width);
      return;
    }
    store(keyword, 0);
    if (fields[0].empty() && fields[1].empty()) {
      store(text, 0);
    } else {
      store(pad_right(text, short_card_width) + pad_left(fields[0], 10) + pad_left(fields[1], 10), 1);
    }
    return;
  }
  // The order of stored cards is keyword, title, transformation cards, then the cards of the
  // included file; end_level adds the closing *TRANSFORM_END when that file ends.
  store("*TRANSFORM", 0);
  store(title, 0);
  read_transformation_cards();
  open_include(line, name_line_number);
}

// Stores the lines after the file name until one starts with "*" or "~". That line belongs to the
// including file, so the position is noted before every read and the reader is put back to it.
void Pass1::read_transformation_cards() {
  std::string line;
  while (true) {
    const std::streampos before = record_position(level());
    const int32_t replay_before = level().replay_next;
    std::string raw;
    const bool read = level().replaying ? include_line(raw) : read_raw_line(level(), raw);
    if (!read) return;  // end of file ends the block like *END
    line = raw;
    adjust_marker_line(line);
    if (line[0] == '$' || line[0] == '#') continue;
    if (line[0] == '{') {
      std::string skipped;
      while (include_line(skipped) && skipped[0] != '}') {
      }
      continue;
    }
    if (line[0] == '*' || line[0] == '~') {
      // Read again once the included file has been read.
      --file_line_counts[static_cast<size_t>(file_index())];
      // A replaying level goes back by index, a stream by its position. The line count has been
      // lowered for both, so the second reading gives the line the same number.
      if (level().replaying) {
        level().replay_next = replay_before;
      } else {
        set_back(level(), before);
      }
      return;
    }
    store(line, 1);
  }
}

// Pushes a level only when every check has passed. Each failure is reported at the name line of
// the including file and leaves the stack as it was, so reading goes on there.
void Pass1::open_include(const std::string& name_line, int32_t name_line_number) {
  const int32_t including = file_index();
  std::string name(trim(name_line));
  for (char& ch : name) {
    if (ch == '\\') ch = '/';
  }
  // Names are relative to the including file's folder; absolute names stand.
  const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : level().folder / name;
  // levels_ counts the top-level file too: with 79 includes open its size is 80, and one more is
  // refused.
  if (static_cast<int32_t>(levels_.size()) > max_include_levels) {
    input_error_value(code_include, 1, including, name_line_number, message_unreadable_input, 1,
                      max_include_levels);
    return;
  }
  std::error_code error;
  const fs::path canonical = canonical_path(path);
  for (const auto& open : levels_) {
    // Compares with the files now open, so including a file twice in succession is allowed. An
    // empty canonical name is not compared.
    if (!open->canonical.empty() && open->canonical == canonical) {
      input_error(code_include, 1, including, name_line_number, message_recursive_include, 1);
      return;
    }
  }
  auto next = std::make_unique<InputLevel>();
  next->path = path;
  next->canonical = canonical;
  next->folder = path.parent_path();
  if (!fs::is_regular_file(path, error)) {
    input_error(code_include, 1, including, name_line_number, message_file_missing, 1);
    return;
  }
  if (deck_services.include_check != nullptr) deck_services.include_check(path.string());
  if (is_unformatted_file(path)) {
    if (!load_unformatted_include(*next)) {
      input_error(code_include, 1, including, name_line_number, message_unreadable_input, 1);
      return;
    }
  } else {
    next->stream.open(path, std::ios::binary);
    if (!next->stream) {
      input_error(code_include, 1, including, name_line_number, message_file_missing, 1);
      return;
    }
  }
  // Entered once the file is open or loaded, so a refused include gets no file index.
  next->file_index = enter_input_file(path.string(), including, name_line_number);
  file_line_counts.resize(input_file_names.size(), 0);
  levels_.push_back(std::move(next));
}

void Pass1::end_level() {
  // Stored before the pop, since store takes the file and line from the level being closed.
  // Top-level files store the pair as well.
  store("*TRANSFORM_END", 0);
  store("1", 0);
  levels_.pop_back();
}

void Pass1::finish() {
  // A brace block never closed has dropped the rest of the deck: name the
  // line that opened it.
  if (!open_braces_.empty()) {
    input_error(code_parameter, 1, open_braces_.front().first, open_braces_.front().second,
                message_unexpected_end_of_file, 1);
  }
  // Blocks still open at the end of the deck would lose their lines unseen:
  // name the line that opened the outermost one.
  if (!open_ifs_.empty()) {
    input_error(code_parameter, 1, open_ifs_.front().first, open_ifs_.front().second,
                message_invalid_format, 1);
  }
  if (repeats_.depth > 0) {
    const RepeatRecord& outermost = repeats_.records.front();
    input_error(code_parameter, 1, outermost.file_index, outermost.line, message_invalid_format, 1);
  }
  const int32_t first_file_lines = file_line_counts.size() > 1 ? file_line_counts[1] : 0;
  // Calls store_card directly because no level is open any more. An *END read by keyword_line is
  // not stored, so this card is what brings the loop of deck_parse_cards to its end.
  store_card("*END", 1, first_file_lines, 0, 0);

  report_int("[ INPUT FILES ]", 0, 15, 0);
  report_blank_line();
  std::printf(" Input files:\n");
  for (const std::string& entry : input_files_entries()) {
    std::printf("  %.96s\n", entry.c_str());
    report_text("  ", entry, 2);
  }
  report_blank_line();
  const std::string_view folder = trim(output_file_names.folder);
  if (!folder.empty()) {
    report_int("[ OUTPUT FOLDER ]", 0, 17, 0);
    report_blank_line();
    // Leaves off the last character, so "out/" is listed as "out". The test for an empty folder
    // keeps size() - 1 from wrapping around.
    report_text("  ", folder.substr(0, folder.size() - 1), 2);
    report_blank_line();
  }
}

}  // namespace

std::string top_level_folder(std::string_view name) {
  const size_t last = name.find_last_of("/\\");
  // The separator is kept: "runs/a.k" gives "runs/". A plain "a.k" gives an empty folder, which
  // leaves a relative include name unchanged when joined to it.
  return last == std::string_view::npos ? std::string() : std::string(name.substr(0, last + 1));
}

std::vector<std::string> input_files_entries() {
  std::vector<std::string> entries;
  std::vector<bool> duplicate(input_file_names.size(), false);
  for (size_t f = 1; f < input_file_names.size(); ++f) {
    if (duplicate[f]) continue;
    int32_t count = 1;
    // Marks later copies so that the outer loop passes over them: the names a, b, a give "a [2]"
    // and then "b", in order of first appearance.
    for (size_t later = f + 1; later < input_file_names.size(); ++later) {
      if (input_file_names[later] == input_file_names[f]) {
        duplicate[later] = true;
        ++count;
      }
    }
    std::string entry(trim_right(input_file_names[f]));
    if (count > 1) entry += " [" + std::to_string(count) + "]";
    entries.push_back(pad_right(entry, file_name_width));
  }
  return entries;
}

// Opens the card echo when it is asked for, named and not open yet. If opening fails the pointer
// stays null and the pass runs without it. The file is flushed but stays open.
void deck_preprocess(const std::vector<TopLevelFile>& files) {
  if (check_mode_flags[3] != 0 && card_echo_file == nullptr && !output_file_names.card_echo.empty()) {
    card_echo_file = std::fopen(output_file_names.card_echo.c_str(), "w");
  }
  Pass1 pass;
  pass.run(files);
  if (card_echo_file != nullptr) std::fflush(card_echo_file);
}
