// The expression evaluator: replays the instructions of a compiled function
// on a private copy of its token values and reads the surviving values as
// the results. Value mode returns the values; condition mode (mode 1)
// compares pairs and combines the comparisons with "&" and "|"; integer-list
// mode (mode 1 without comparisons) returns integers with ".." ranges
// expanded. The function's record in the curve and function table keeps its
// value, slope and evaluation time, and integrates the value over time when
// the record asks for that.
//
// Safe to call from several threads at once: the operand slots are local,
// the counts below are per thread, each thread reads the evaluation context
// it installed (expression_state.h), and the record update and the random
// generator are guarded.
#pragma once

#include "state/run_control.h"  // StepClock

#include <cstdint>
#include <span>
#include <string>

#include "state/expression_state.h"

// Results of the calling thread's last evaluation.
// The clock an evaluation reads (the time-window built-ins, the state of
// functions integrated over time): the run's clock, unless the calling
// thread evaluates at another time (evaluate_function_value_at), which
// never writes the run's clock.
inline thread_local const StepClock* evaluation_clock = &step_clock;

inline thread_local int32_t expression_value_count = 0;
inline thread_local int32_t expression_group_count = 0;
// Curve or field ID named by the last crv/fcn (or minus the field of fld).
inline thread_local int32_t expression_curve_reference = 0;
// 0 until the first rnd of the run seeds the generator from %seed.
inline int32_t rnd_seeded = 0;

// Where results go. In value mode up to values.size() results are written;
// mode 1 writes integers. A result that does not fit is reported (message
// 48) and the rest dropped; the written count is integer_count.
struct EvaluationOutput {
  std::span<double> values;
  std::span<int32_t> integers;
  int32_t integer_count = 0;
};

// Operand slots of one evaluation (1-based).
struct OperandSlots {
  double value[max_tokens + 1];
  int32_t code[max_tokens + 1];
};

// Runs one instruction (fields f[1..10]) on the slots. compile_time: the
// compiler's work copy, where built-ins that read the model or the run give
// 0 (trigonometric functions 1) and nothing is reported.
void execute_instruction(const int32_t* f, OperandSlots& slots, bool compile_time,
                         int32_t geometry_flag, int32_t function_index, double& return_cell);

// Evaluates a compiled function given by its rows (1-based pointers: entry 1
// is token 1). function_index names its record in the curve and function
// table (when the table has room for it).
void evaluate_compiled_function(const double* token_real, const int32_t* token_code,
                                const int32_t* instructions, int32_t instruction_count,
                                int32_t mode, int32_t geometry_flag, EvaluationOutput& output,
                                int32_t function_index);

// Degrees to radians the language's way: 180/pi rounded to single precision.
inline constexpr double degree_factor = 57.295780181884766;

// Seeds the random generator afresh from %seed, so that what draws next
// draws the same numbers in every run (a set-up step that evaluates
// functions with random terms calls it before each command).
void reseed_expression_random();

// The state of the expression language's random generator as text, and its
// restoration (restart dumps keep it so that a continued run draws on).
std::string expression_random_state();
bool expression_random_restore(const std::string& state);
