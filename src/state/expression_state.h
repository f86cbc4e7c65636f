// Shared state of the expression language: the layout of a compiled function
// slot, the token codes the compiler and the evaluator dispatch on, the
// request flags that compiling raises, and the evaluation context whose cells
// hold the variables of the evaluation point.
#pragma once

#include <cstdint>
#include <vector>

// ---- compiled function slots ------------------------------------------------
// Slot k owns 100 token codes (ip_function_type), 100 token integers
// (ip_function_ival), 100 token reals (ip_function_rval), 100 instructions of
// ten integers (ip_function_oper) and one instruction count
// (ip_function_length). Slot 1 is the scratch slot of the deck readers.

inline constexpr int32_t max_tokens = 100;
inline constexpr int32_t max_instructions = 100;
inline constexpr int32_t instruction_fields = 10;
inline constexpr int32_t scratch_slot = 1;

// ---- token codes ------------------------------------------------------------

namespace tok {
inline constexpr int32_t part = 6;
inline constexpr int32_t part_set = 7;
inline constexpr int32_t geometry = 9;
inline constexpr int32_t node = 10;
inline constexpr int32_t node_set = 11;
inline constexpr int32_t node_list = 12;
inline constexpr int32_t negate = 5;  // instruction code of the unary minus
inline constexpr int32_t plus = 100;
inline constexpr int32_t minus = 101;
inline constexpr int32_t times = 102;
inline constexpr int32_t divide = 103;
inline constexpr int32_t power = 104;
inline constexpr int32_t range = 105;
inline constexpr int32_t comma = 106;
inline constexpr int32_t times_neg = 107;
inline constexpr int32_t divide_neg = 108;
inline constexpr int32_t semicolon = 109;
inline constexpr int32_t op_and = 900;
inline constexpr int32_t op_or = 901;
inline constexpr int32_t equal = 902;
inline constexpr int32_t greater = 903;
inline constexpr int32_t less = 904;
inline constexpr int32_t not_equal = 905;
inline constexpr int32_t group_open = 998;   // a bracket pair the compiler has opened
inline constexpr int32_t group_close = 999;
inline constexpr int32_t lparen = 1000;
inline constexpr int32_t rparen = 1001;
inline constexpr int32_t first_value = 3000;  // codes from here on are values
inline constexpr int32_t constant = 4000;
inline constexpr int32_t work_value = 4001;  // value in the compiler's work copy
}  // namespace tok

inline bool is_value_code(int32_t code) { return code >= tok::first_value; }
inline bool is_parameter_code(int32_t code) { return code > tok::constant; }
inline bool is_context_code(int32_t code) { return code > 3000 && code < 4000; }

// ---- repeat cycles ------------------------------------------------------------
// Deck reading sets the cycle number per ~repeat depth while it expands a
// block (entry 0 unused); the names r1..r6 read it as a constant.

inline constexpr int32_t max_repeat_records = 100;
// Writers: deck pass 1, while it expands a ~repeat block.
inline std::vector<int32_t> repeat_cycle(max_repeat_records + 1, 0);

// ---- request flags raised by compiling (never cleared here) ------------------

// Writers: the expression compiler, when a function names a model energy; the restart reader.
inline int32_t work_output_request = 0;  // we, wi, wk, wip, wkp: sum the work
// Writers: the expression compiler, when a function names amax; the restart reader.
inline int32_t amax_request = 0;         // amax: track the largest acceleration
// Writers: the expression compiler (1) and the face loads when they evaluate mine_dry (2); the restart reader.
inline int32_t mine_load_state = 0;      // 1 mine_dry compiled, 2 evaluated
// Writers: the expression compiler, when a function names dmg_es; the restart reader.
inline int32_t dmg_es_request = 0;       // dmg_es: keep element-set damage

// ---- evaluation context -------------------------------------------------------
// Cell c (1..39) holds the value of the variable with code 3150 + c. Whoever
// evaluates a function that names such a variable stores it first.

enum EvaluationCell : int32_t {
  cell_p = 1, cell_x = 2, cell_y = 3, cell_z = 4, cell_vx = 5, cell_vy = 6, cell_vz = 7,
  cell_vnorm = 8, cell_xnorm = 9, cell_ynorm = 10, cell_znorm = 11, cell_epsp = 12,
  cell_sigy0 = 13, cell_dt = 14, cell_t = 15, cell_term = 16, cell_dist = 17, cell_T = 18,
  cell_vtang = 19, cell_rate = 20, cell_dmg = 21, cell_egeo = 22, cell_dnorm = 23, cell_R = 24,
  cell_theta = 25, cell_X = 26, cell_Y = 27, cell_Z = 28, cell_thetax = 29, cell_thetay = 30,
  cell_thetaz = 31, cell_spinx = 32, cell_spiny = 33, cell_spinz = 34, cell_fnorm = 35,
  cell_ftang = 36, cell_dispx = 37, cell_dispy = 38, cell_dispz = 39,
};
inline constexpr int32_t evaluation_cells = 39;

struct EvaluationContext {
  double cell[evaluation_cells + 1] = {};  // entry 0 unused
};

// The context of the main thread; the time loop stores dt, t and term here
// every step.
// Writers: the main thread's evaluators; the time loop stores dt, t and term every step; the restart reader.
inline EvaluationContext shared_evaluation_context;

// The context the calling thread evaluates with: the shared one unless the
// thread installed its own (EvaluationContextScope).
// Writers: EvaluationContextScope, on the thread that installs its own context.
inline thread_local EvaluationContext* active_evaluation_context = &shared_evaluation_context;

inline EvaluationContext& evaluation_context() { return *active_evaluation_context; }

// A worker thread that stores point variables makes its own context, a copy
// of the shared one, and installs it for the lifetime of this object, so that
// its cells never meet those of another thread.
class EvaluationContextScope {
 public:
  explicit EvaluationContextScope(EvaluationContext& own) : previous_(active_evaluation_context) {
    own = shared_evaluation_context;
    active_evaluation_context = &own;
  }
  // The same, starting from a copy the caller took earlier (a worker thread
  // started while the main thread goes on evaluating takes its copy before
  // the start, never the shared context itself).
  EvaluationContextScope(EvaluationContext& own, const EvaluationContext& seed)
      : previous_(active_evaluation_context) {
    own = seed;
    active_evaluation_context = &own;
  }
  ~EvaluationContextScope() { active_evaluation_context = previous_; }
  EvaluationContextScope(const EvaluationContextScope&) = delete;
  EvaluationContextScope& operator=(const EvaluationContextScope&) = delete;

 private:
  EvaluationContext* previous_;
};
