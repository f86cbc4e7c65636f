/*
 * Turns transform events into stored transformation entries, keeps the named material objects in
 * the work arrays, and supplies text helpers for the deck readers. compose_transform has to be
 * called after each new event, because it composes just the newest one: it looks through the
 * earlier events for the innermost one still open, takes that event's stored entry as its base and
 * works the new *TRANSFORM into it. Events and composed entries thus share one numbering, and
 * state.composed records how far it has come.
 */
#include "input/transforms.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "database/message_codes.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "input/deck_line.h"
#include "report/input_errors.h"
#include "input/material_objects.h"
#include "input/stored_cards.h"
#include "report/text_fields.h"
#include "maths/vector_routines.h"
#include "report/command_codes.h"

namespace {

// The translation fills reals 1 to 3 and the matrix 4 to 12; the last three stay zero. Both
// segments grow by one entry together, so one entry number finds the reals and the offsets.
void append_composed(const TransformEntry& entry) {
  double reals[15] = {};
  std::copy(entry.translation, entry.translation + 3, reals);
  std::copy(entry.matrix, entry.matrix + 9, reals + 3);
  db_reserve_ra("ip_transform_rdat", 1, reals, 15);
  db_reserve_ia("ip_transform_idat", 1, entry.offsets, 5);
}

std::string transform_title(int32_t c) {
  const int64_t start = ip_ckey[command_transform] + 80 * static_cast<int64_t>(c - 1);
  return std::string(trim(std::string_view(ca + start, 80)));
}

// An entry without a title adds nothing, not even a slash: "A/" followed by title "B" becomes
// "A/B/".
void append_title(std::string& path, int32_t c) {
  const std::string title = transform_title(c);
  if (!title.empty()) path = std::string(trim_right(path)) + title + "/";
}

// Unit axes a and e of *TRANSFORM entry c, e made orthogonal to a; a zero
// axis takes its default (1, 0, 0) or (0, 1, 0). Parallel axes would collapse
// every point onto a plane: they are reported.
void entry_axes(int32_t c, const double* reals, double a[3], double e[3]) {
  double length = 0.0;
  std::copy(reals + 9, reals + 12, a);
  std::copy(reals + 12, reals + 15, e);
  normalize3(a, length);
  if (length == 0.0) {
    a[0] = 1.0;
    a[1] = a[2] = 0.0;
  }
  normalize3(e, length);
  if (length == 0.0) {
    e[0] = e[2] = 0.0;
    e[1] = 1.0;
  }
  // Removing the part of e along a leaves the right angle. With a = (1, 0, 0) and e = (0.6, 0.8,
  // 0), along is 0.6 and (0, 0.8, 0) remains, normalized to (0, 1, 0).
  const double along = dot3(a, e);
  for (int k = 0; k < 3; ++k) e[k] -= along * a[k];
  normalize3(e, length);
  // length is now what remained of a unit vector, the sine of the angle between the axes, so
  // nearly parallel axes are caught too. A default can also lead here: a zero a becomes (1, 0, 0)
  // and fails against an e along x.
  if (length < 1.0e-8) input_error(command_transform, c, 0, 0, message_invalid_directions, 1);
}

TransformEntry compose_opened(const TransformEntry& base, int32_t c) {
  const int64_t r = ip_rkey[command_transform] + 15 * static_cast<int64_t>(c - 1);
  const int64_t i = ip_ikey[command_transform] + 5 * static_cast<int64_t>(c - 1);
  const double* reals = ra + r;
  // A zero factor counts as not given and becomes 1; used as it is, it would flatten the geometry.
  const double scale[3] = {reals[0] != 0.0 ? reals[0] : 1.0, reals[1] != 0.0 ? reals[1] : 1.0,
                           reals[2] != 0.0 ? reals[2] : 1.0};
  const double origin[3] = {reals[3], reals[4], reals[5]};
  const double shift[3] = {reals[6], reals[7], reals[8]};
  double a[3];
  double e[3];
  entry_axes(c, reals, a, e);
  double f[3];
  cross3(a, e, f);

  // Local matrix A = [sx a, sy e, sz f]; the local transformation acts first:
  // x -> P (A (x - o) + d) + T, so M = P A and the translation T + P d - M o.
  double local[9];
  for (int k = 0; k < 3; ++k) {
    local[k] = scale[0] * a[k];
    local[3 + k] = scale[1] * e[k];
    local[6 + k] = scale[2] * f[k];
  }
  TransformEntry entry;
  for (int column = 0; column < 3; ++column) {
    rotate_point(local + 3 * column, entry.matrix + 3 * column, base.matrix, 0);
  }
  double moved_shift[3];
  double moved_origin[3];
  rotate_point(shift, moved_shift, base.matrix, 0);
  // The origin goes through the finished M, so this has to follow the loop above. With an identity
  // base, scale 2, origin (1, 0, 0) and no shift, the translation is -2 in x: the point x = 1 goes
  // to 0 and x = 2 to 2.
  rotate_point(origin, moved_origin, entry.matrix, 0);
  for (int k = 0; k < 3; ++k) {
    entry.translation[k] = base.translation[k] + moved_shift[k] - moved_origin[k];
  }
  for (int k = 0; k < 5; ++k) entry.offsets[k] = base.offsets[k] + ia[i + k];
  return entry;
}

}  // namespace

void compose_transform(TransformEvents& state, int32_t offsets[5]) {
  const auto p = static_cast<int32_t>(state.events.size());
  if (state.composed >= p) {
    const TransformEntry entry = transform_entry(p);
    std::copy(entry.offsets, entry.offsets + 5, offsets);
    return;
  }
  // Every event is followed by a call, so only event p is new.
  std::string path;
  int32_t base_event = 0;
  for (int32_t d = 1; d < p; ++d) {
    const int32_t c = state.events[d - 1];
    if (c <= 0) continue;
    // d is 1-based, so begin() + d starts just after event d. The search takes in event p, so an
    // entry that p closes already counts as closed: for events 1, 2, -2 the base is event 1.
    const bool closed = std::find(state.events.begin() + d, state.events.end(), -c) !=
                        state.events.end();
    if (closed) continue;
    append_title(path, c);
    base_event = d;
  }
  const int32_t c = state.events[p - 1];
  if (c > 0) append_title(path, c);
  state.title_path = path;

  const TransformEntry base = transform_entry(base_event);
  // A closing event composes nothing new; it stores a copy of the entry that is in force again.
  const TransformEntry entry = c > 0 ? compose_opened(base, c) : base;
  append_composed(entry);
  state.composed += 1;
  std::copy(entry.offsets, entry.offsets + 5, offsets);
}

// Walking backwards, each closing cancels one opening before it, and the first opening in excess
// is the innermost open one. For 1, 2, -2 the closing cancels 2, then 1 makes two openings against
// one closing, and -1 is returned.
int32_t closing_transform_event(const std::vector<int32_t>& events) {
  int32_t closings = 0;
  int32_t openings = 0;
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (*it < 1) {
      ++closings;
    } else if (++openings > closings) {
      return -*it;
    }
  }
  return 0;
}

int32_t object_count() { return static_cast<int32_t>(stored_entries("ip_object_idata", 1, "i") / 10); }

int32_t object_lookup(int32_t key1, int32_t key2, MaterialObject& object) {
  const int32_t count = object_count();
  for (int32_t k = 1; k <= count; ++k) {
    const int64_t i = ip_object_idata + 10 * static_cast<int64_t>(k - 1);
    // object_add does not look for an existing pair of keys, so of several equal pairs the
    // earliest stored is found.
    if (ia[i] != key1 || ia[i + 1] != key2) continue;
    const int64_t c = ip_object_cdata + 160 * static_cast<int64_t>(k - 1);
    object.data3 = ia[i + 2];
    object.data4 = ia[i + 3];
    object.first_name.assign(ca + c, 80);
    object.second_name.assign(ca + c + 80, 80);
    return k;
  }
  return 0;
}

void object_add(int32_t key1, int32_t key2, int32_t data3, int32_t data4,
                std::string_view first_name, std::string_view second_name) {
  const int32_t integers[10] = {key1, key2, data3, data4, 0, 0, 0, 0, 0, 0};
  // Names end at their first zero byte; the rest of each slot stays blank.
  std::string names(160, ' ');
  const auto copy_name = [&names](std::string_view name, size_t at) {
    for (size_t k = 0; k < name.size() && k < 80 && name[k] != '\0'; ++k) names[at + k] = name[k];
  };
  copy_name(first_name, 0);
  copy_name(second_name, 80);
  db_reserve_ia("ip_object_idata", 1, integers, 10);
  db_reserve_ca("ip_object_cdata", 1, names.data(), 160);
  material_object_records += 1;
}

int32_t match_leading_word(std::string_view field, const std::vector<std::string_view>& names) {
  std::string_view word = field.substr(0, std::min<size_t>(10, field.size()));
  // find returns npos for a missing delimiter, so the smallest position wins and a word without
  // any delimiter keeps its ten characters. "BOX(3),X" gives "BOX".
  word = word.substr(0, std::min(word.find(' '), std::min(word.find(','), word.find('('))));
  for (size_t k = 0; k < names.size(); ++k) {
    if (trim(names[k]) == word) return static_cast<int32_t>(k + 1);
  }
  return 0;
}

int32_t paren_integer(std::string_view text) {
  const size_t open = text.find('(');
  const size_t close = text.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return 0;
  int32_t value = 0;
  bool negative = false;
  // Characters other than digits and "-" are skipped, and a minus at any place negates the result:
  // "( - 1 2)" gives -12.
  for (size_t k = open + 1; k < close; ++k) {
    const char ch = text[k];
    if (ch == '-') negative = true;
    if (std::isdigit(static_cast<unsigned char>(ch))) value = value * 10 + (ch - '0');
  }
  return negative ? -value : value;
}

void lowercase_to_percent(std::string& text, int32_t length) {
  for (int32_t k = 0; k < length && k < static_cast<int32_t>(text.size()); ++k) {
    if (text[k] == '%') return;
    text[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
  }
}

bool peek_next_line(std::istream& stream, std::string& line) {
  const std::istream::pos_type mark = stream.tellg();
  std::string read;
  if (!std::getline(stream, read)) {
    // The failed read leaves the stream in a failed state in which seekg would do nothing, so the
    // state is cleared first.
    stream.clear();
    stream.seekg(mark);
    return false;
  }
  stream.seekg(mark);
  line = deck_line(read);
  const size_t first = line.find_first_not_of(' ');
  if (first != std::string::npos && first > 0 && std::string_view("#$*~").find(line[first]) !=
                                                     std::string_view::npos) {
    line = deck_line(std::string_view(line).substr(first));
  }
  return true;
}
