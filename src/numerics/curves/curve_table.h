// The curve and function table: every load curve and every analytic function
// of the deck is one record, and both share one user ID space. Callers turn
// an ID into a record index once (curve_u2i / CURVE_U2I) and then ask for
// values (load_curve / LOAD_CURVE).
//
// A tabulated record (kind 1) is a run of (x, y) pairs looked up piecewise
// linearly; below the first and above the last abscissa the end segments are
// extended linearly (no clamp, no warning). Any other record is handed to the
// expression evaluator. Records are built at model set-up and never change
// shape during the run; the GPU solver receives ip_lc_idat, ip_lc_rdat,
// ip_lc_val and n_curve_records as they are, so the layout below is fixed.
//
// Record k (1-based): integers 10(k-1)+1 .. 10k of ip_lc_idat, reals
// 10(k-1)+1 .. 10k of ip_lc_rdat. Pair p of ip_lc_val: reals 2p-1 (x), 2p (y).
// ip_lc_u2i holds the record index of each user ID 1..max_curve_id (0: none);
// for sparse IDs it is empty and the records are searched.
// Records 1..n_curves are the curves, then the n_functions functions, then
// the n_integral_curves integral curves (one per curve, same order).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "database/work_arrays.h"
#include "state/curve_state.h"
#include "platform/export.h"

// ---- record layout --------------------------------------------------------

// Integer fields of a record.
inline constexpr int32_t lc_user_id = 1;
inline constexpr int32_t lc_first_pair = 2;
inline constexpr int32_t lc_last_pair = 3;
inline constexpr int32_t lc_kind = 4;               // 1 tabulated, 2 run-time, 3 on demand
inline constexpr int32_t lc_step_mark = 5;
inline constexpr int32_t lc_field_number = 6;       // 0: not a field
inline constexpr int32_t lc_integration_order = 7;  // functions: 0, 1 or 2
inline constexpr int32_t lc_abscissa_quantity = 8;  // curves; functions: see sampling mode
inline constexpr int32_t lc_ordinate_quantity = 9;  // curves only
inline constexpr int32_t lc_listed_by_output = 10;

// A function record keeps its sampling mode (1 swept variable, 2 time, 0 not
// sampled) in integer 8, which only curves use for their abscissa quantity;
// a restart with a later end time re-tabulates the time functions by it.
inline constexpr int32_t lc_sampling_mode = 8;

// Real fields of a record.
inline constexpr int32_t lc_value = 2;      // last value, or the running integral
inline constexpr int32_t lc_slope = 4;      // slope of the last tabulated segment
inline constexpr int32_t lc_eval_time = 6;  // time of the last advance of an integral

inline constexpr int32_t lc_record_width = 10;
inline constexpr int32_t kind_tabulated = 1;
inline constexpr int32_t kind_run_time = 2;
inline constexpr int32_t kind_on_demand = 3;

// ---- module state ---------------------------------------------------------
// n_curves and n_functions: numerics/curve_state.h.

inline int32_t n_integral_curves = 0;
inline int32_t n_curve_records = 0;
// Largest user ID of a curve or function: the length of ip_lc_u2i.
inline int32_t max_curve_id = 0;
// -1 while the deck is read, 1 from the end of deck reading until the field
// functions are evaluated at every integration point, 0 during the run.
inline int32_t curve_phase = -1;
// Field values of the integration point being worked on, indexed by field
// number 1..n_fields (entry 0 unused). A material stress update fills it
// before it looks up curves; a look-up of a field function during the run
// returns the entry of its field number.
inline std::vector<double> point_field_values(1, 0.0);

// The row of field values the calling thread evaluates with: the shared
// point_field_values unless the thread installed its own (FieldValueRowScope),
// as the threads of the material loop do, each filling its own row per point.
inline thread_local std::vector<double>* active_point_field_values = nullptr;
inline std::vector<double>& point_field_row() {
  return active_point_field_values != nullptr ? *active_point_field_values : point_field_values;
}
class FieldValueRowScope {
 public:
  explicit FieldValueRowScope(std::vector<double>& own) : previous_(active_point_field_values) {
    own = point_field_values;
    active_point_field_values = &own;
  }
  ~FieldValueRowScope() { active_point_field_values = previous_; }
  FieldValueRowScope(const FieldValueRowScope&) = delete;
  FieldValueRowScope& operator=(const FieldValueRowScope&) = delete;

 private:
  std::vector<double>* previous_;
};

// ---- record access --------------------------------------------------------

inline int32_t& lc_int(int32_t record, int32_t field) {
  return ia[ip_lc_idat + lc_record_width * (record - 1) + field - 1];
}
inline double& lc_real(int32_t record, int32_t field) {
  return ra[ip_lc_rdat + lc_record_width * (record - 1) + field - 1];
}
inline double& pair_x(int32_t pair) { return ra[ip_lc_val + 2 * (pair - 1)]; }
inline double& pair_y(int32_t pair) { return ra[ip_lc_val + 2 * (pair - 1) + 1]; }

// The shared stores of value and slope: several threads may look the same
// record up in one step. Each caller uses its own result; the stored copy is
// last-writer-wins, written as a relaxed atomic so that the race is defined.
inline void store_shared_real(double& cell, double v) {
  std::atomic_ref<double>(cell).store(v, std::memory_order_relaxed);
}

// Integer and real record of function index k for the expression evaluator.
// While the table does not hold record k (during deck reading, before set-up
// builds the table, the deck readers evaluate their expressions under index
// 1) a zeroed scratch record of the deck reader is returned instead, so that
// no evaluation writes into segments that do not belong to the table.
int32_t* curve_int_record(int32_t record);
double* curve_real_record(int32_t record);

// ---- look-ups -------------------------------------------------------------

// Piecewise-linear value and slope at x of the pairs first..last, without
// any store. The scan starts at the first pair on every call. A segment of
// two equal abscissas gives weight 1 (its right value) and an IEEE slope
// (infinite, or NaN when the values are equal as well). A run without pairs
// (last below first or below 1) gives value and slope 0 and returns false.
bool tabulated_segment(int32_t first, int32_t last, double x, double& value, double& slope);

// Record index of a user ID; 0 when no curve or function has it. With a
// nonzero command code that case is a fatal input error (message 10) of the
// command.
// Whether ip_lc_u2i is a direct map over the IDs 1..max_curve_id; sparse
// IDs have none, and curve_u2i searches the records.
bool curve_id_map_direct();
int32_t curve_u2i(int32_t id, int32_t command_code);

// Value of record index at x: the field value of a field function during the
// run, the evaluator's value of a record that is not tabulated, else the
// tabulated value (stored with its slope in the record). The index is the
// caller's to check; a tabulated record without pairs gives 0.
void load_curve(int32_t index, double x, double& value);

// The same value as load_curve without storing value and slope in the
// record when the record is tabulated: for look-ups of every point in a
// parallel element loop, where the stores of all threads into the one record
// would bounce its cache line between the cores at every point (and leave a
// last value that depends on the thread count).
double load_curve_value(int32_t index, double x);

// Sets the evaluator cells p, epsp, sigy0, T and dmg, then does load_curve.
void load_function(int32_t index, double x, double& value, double p, double epsp, double sigy0,
                   double temperature, double dmg);

// Once per step, at sim_time: every curve and function record that is
// evaluated at run time (integral curves are not) stores its value.
void curves_evaluate_all();

// Once per step, before the time advance: clears step_mark of every kind-2
// record.
void reset_function_marks();

// ---- exported user-material interface --------------------------------------

KESTOVA_EXPORT void LOAD_CURVE(const int32_t* index, const double* x, double* value);
KESTOVA_EXPORT int32_t CURVE_U2I(const int32_t* id, const int32_t* command_code);
KESTOVA_EXPORT void LOAD_FUNCTION(const int32_t* index, const double* x, double* value,
                                  const double* p, const double* epsp, const double* sigy0,
                                  const double* temperature, const double* dmg);
