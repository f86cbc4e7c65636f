// The compiled function slots in the model database and the entries through
// which the rest of the system compiles and evaluates expressions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "database/work_arrays.h"
#include "numerics/expression/compiler.h"
#include "numerics/expression/evaluator.h"

// Entries of the space of a segment (its room, not only what was appended).
// The slot of each name is looked up once; safe to call from several
// threads once it has been called on the main thread.
int64_t segment_room(std::string_view name, DbKind kind);

// Makes sure the segments of the compiled functions hold slots 1..slots in
// full (the deck readers compile into slot 1 before model set-up sizes them).
void reserve_function_slots(int32_t slots);

// Copies a compiled function into slot `slot` of the segments.
void store_function_slot(int32_t slot, const CompiledFunction& compiled);

// Compiles text(first..last) into slot `slot`. transform_index selects the ID
// offsets of a *TRANSFORM entry (0 none). An expression that names epsp
// together with model results counts as depending on the evaluation point.
void compile_function_slot(int32_t slot, std::string& text, int32_t first, int32_t last,
                           int32_t& dependency_level, int32_t& special_variable,
                           int32_t curve_level_exempt, int32_t transform_index,
                           int32_t rewrite_ids);

// Evaluates compiled slot `slot`: in value mode (0) into value; in mode 1
// (conditions and integer lists) into integers. geometry_flag nonzero skips
// the geometric built-ins.
void evaluate_function(int32_t slot, EvaluationOutput& output, int32_t mode,
                       int32_t geometry_flag);
// The value of a function (value mode, first result).
double evaluate_function_value(int32_t slot);
// The same at simulation time `time` (the cell t is the caller's to set):
// the evaluation reads a clock of that time in place of the run's, which
// stays as it is.
double evaluate_function_value_at(int32_t slot, double time);

// One card field written as an expression: compiled into the scratch slot
// and evaluated at once (mode 0 a value, mode 1 a condition or an integer
// list). A field may depend on time and model results, not on the
// evaluation point: such a field stops the run (message 49).
void evaluate_field_expression(const std::string& text, int32_t first, int32_t last,
                               EvaluationOutput& output, int32_t mode, int32_t transform_index);

// The integration order (integer 2) of the first *FUNCTION entry, in input
// order, whose ID (integer 1) is id; 0 when no entry has it.
int32_t function_key_lookup(int32_t id);
