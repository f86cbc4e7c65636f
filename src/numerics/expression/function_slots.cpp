/*
 * Keeps compiled expressions in numbered slots of the shared integer and real database arrays and
 * runs them from there. Text is compiled into a local CompiledFunction, which is then copied into
 * its slot after the segments have been grown to hold it; evaluation hands the slot's rows
 * straight to the evaluator. A slot must therefore be stored before it is evaluated. Expressions
 * in card fields take the same path through one scratch slot.
 */
#include "numerics/expression/function_slots.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "database/segment_resize.h"
#include "report/input_errors.h"
#include "numerics/curves/curve_setup.h"

namespace {

// Slot numbers of the segments read on the evaluation path, looked up once.
struct KnownSegment {
  const char* name;
  DbKind kind;
  // 0 means not looked up yet. Relaxed order is enough because the number stands alone: no other
  // data is published with it.
  std::atomic<int64_t> slot{0};
};
KnownSegment known_segments[] = {
    {"ip_lc_idat", db_kind_i}, {"ip_lc_rdat", db_kind_r}, {"ip_lc_u2i", db_kind_i},
    {"ip_function_type", db_kind_i}, {"ip_function_ival", db_kind_i},
    {"ip_function_rval", db_kind_r}, {"ip_function_oper", db_kind_i},
    {"ip_function_length", db_kind_i}, {"ip_parameter_name", db_kind_c},
};

const char* const kind_letters[4] = {"i", "r", "s", "c"};

// Slots count from 1, and the extra -1 makes entry 1 of the returned pointer token 1. For slot 3,
// entry 1 is ia[ip_function_type + 200].
int32_t* slot_codes(int32_t k) { return ia + (ip_function_type + 100LL * (k - 1) - 1); }
int32_t* slot_ints(int32_t k) { return ia + (ip_function_ival + 100LL * (k - 1) - 1); }
double* slot_reals(int32_t k) { return ra + (ip_function_rval + 100LL * (k - 1) - 1); }
int32_t* slot_oper(int32_t k) { return ia + (ip_function_oper + 1000LL * (k - 1) - 1); }
int32_t& slot_length(int32_t k) { return ia[ip_function_length + k - 1]; }

}  // namespace

// The room is the distance from this segment's start to the next one's. Cached names are matched
// without regard to kind, so callers must pass the kind the segment was created with.
int64_t segment_room(std::string_view name, DbKind kind) {
  int64_t slot = 0;
  for (KnownSegment& s : known_segments) {
    if (name != s.name) continue;
    slot = s.slot.load(std::memory_order_relaxed);
    if (slot == 0) {
      int64_t after = 0;
      db_find_slots(name, slot, after, kind_letters[kind]);
      s.slot.store(slot, std::memory_order_relaxed);
    }
  }
  if (slot == 0) {
    int64_t after = 0;
    db_find_slots(name, slot, after, kind_letters[kind]);
  }
  return db_pointer_table[kind][slot + 1].start - db_pointer_table[kind][slot].start;
}

// Segments only grow here, and only by the shortfall: 3 slots need 3000 operation entries, so a
// room of 2000 is extended by 1000.
void reserve_function_slots(int32_t slots) {
  struct Need { const char* name; DbKind kind; int64_t per_slot; };
  const Need needs[] = {{"ip_function_type", db_kind_i, 100}, {"ip_function_ival", db_kind_i, 100},
                        {"ip_function_rval", db_kind_r, 100}, {"ip_function_oper", db_kind_i, 1000},
                        {"ip_function_length", db_kind_i, 1}};
  for (const Need& need : needs) {
    const int64_t room = segment_room(need.name, need.kind);
    const int64_t wanted = need.per_slot * slots;
    if (room < wanted) db_resize_by(need.name, 1, wanted - room, kind_letters[need.kind]);
  }
}

void store_function_slot(int32_t slot, const CompiledFunction& compiled) {
  // Must come before the slot pointers are formed, since a resize can move the segments.
  reserve_function_slots(slot);
  // Whole arrays are copied, not just the used part, so nothing of the slot's former expression
  // remains. The sizes must stay within the strides of 100 and 1000, or the copy would run into
  // the next slot.
  std::copy(compiled.code + 1, compiled.code + max_tokens + 1, slot_codes(slot) + 1);
  std::copy(compiled.ival + 1, compiled.ival + max_tokens + 1, slot_ints(slot) + 1);
  std::copy(compiled.rval + 1, compiled.rval + max_tokens + 1, slot_reals(slot) + 1);
  const int32_t fields = max_instructions * instruction_fields;
  std::copy(compiled.oper + 1, compiled.oper + fields + 1, slot_oper(slot) + 1);
  slot_length(slot) = compiled.length;
}

namespace {

TokenizeOptions options_for(int32_t transform_index, int32_t curve_level_exempt,
                            int32_t rewrite_ids) {
  TokenizeOptions options;
  options.curve_level_exempt = curve_level_exempt;
  options.rewrite_ids = rewrite_ids;
  // Index 0 means no transformation and keeps the default offsets; index 2 reads entries 5 to 9 of
  // the table.
  if (transform_index > 0) {
    for (int w = 0; w < 5; ++w) options.id_offsets[w] = ia[ip_transform_idat + 5LL * (transform_index - 1) + w];
  }
  return options;
}

}  // namespace

void compile_function_slot(int32_t slot, std::string& text, int32_t first, int32_t last,
                           int32_t& dependency_level, int32_t& special_variable,
                           int32_t curve_level_exempt, int32_t transform_index,
                           int32_t rewrite_ids) {
  special_variable = 0;
  CompiledFunction compiled;
  compile_expression(compiled, text, first, last, dependency_level, special_variable,
                     options_for(transform_index, curve_level_exempt, rewrite_ids));
  store_function_slot(slot, compiled);
  // The special variable combined with level 2 or higher is folded into the level: level 2 with
  // the flag set returns as level 3 with the flag cleared, while level 1 keeps its flag.
  if (special_variable == 1 && dependency_level >= 2) {
    special_variable = 0;
    dependency_level = std::max(dependency_level, 3);
  }
}

void evaluate_function(int32_t slot, EvaluationOutput& output, int32_t mode,
                       int32_t geometry_flag) {
  evaluate_compiled_function(slot_reals(slot), slot_codes(slot), slot_oper(slot),
                             slot_length(slot), mode, geometry_flag, output, slot);
}

double evaluate_function_value(int32_t slot) {
  // Sized for max_tokens results although only the first is returned; zero filling makes the
  // answer 0 if none is written.
  double values[max_tokens] = {};
  EvaluationOutput output{values, {}};
  evaluate_function(slot, output, 0, 0);
  return values[0];
}

double evaluate_function_value_at(int32_t slot, double time) {
  StepClock clock = step_clock;
  clock.time = time;
  // The pointer is per thread, so other threads keep their clock. Restoring the saved value,
  // rather than the run's clock, lets such calls nest, and it must happen before the local clock
  // goes out of scope.
  const StepClock* const saved = evaluation_clock;
  evaluation_clock = &clock;
  const double value = evaluate_function_value(slot);
  evaluation_clock = saved;
  return value;
}

void evaluate_field_expression(const std::string& text, int32_t first, int32_t last,
                               EvaluationOutput& output, int32_t mode, int32_t transform_index) {
  std::string copy = text;  // the card text is not changed
  int32_t level = 0, special = 0;
  CompiledFunction compiled;
  compile_expression(compiled, copy, first, last, level, special,
                     options_for(transform_index, 1, 0));
  // epsp together with model results counts as depending on the point; a
  // card field may depend on time and model results, not on the point.
  if (special == 1 && level >= 2) level = std::max(level, 3);
  if (level >= 3) input_error(-1, -1, -1, -1, 49, 1);
  // Each call overwrites the scratch slot, so its contents are good only until the next one.
  store_function_slot(scratch_slot, compiled);
  evaluate_function(scratch_slot, output, mode, 0);
}

// Linear search by user ID, returning the integer stored after it. The first match wins for
// duplicates, and 0 means not found.
int32_t function_key_lookup(int32_t id) {
  const int64_t first = ip_ikey[command_function];
  for (int32_t m = 1; m <= command_count[command_function]; ++m) {
    const int64_t entry = first + int64_t{function_entry_ints} * (m - 1);
    if (ia[entry] == id) return ia[entry + 1];
  }
  return 0;
}
