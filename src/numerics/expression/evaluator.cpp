/*
 * Replays compiled expressions on a scratch row of slots and turns what is left into values,
 * integer lists or a truth value. evaluate_compiled_function loads the tokens, fills in context
 * cells and parameters, and passes the instructions in order to execute_instruction, which
 * dispatches by operation shape; the compiler calls the same executor with compile_time set, where
 * model state is replaced by placeholders. Value mode then updates the record of the function with
 * its value, slope and time, which self-references and integrating functions read back. Those
 * records and the random generator are shared between threads and have their own locks.
 */
#include "numerics/expression/evaluator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "report/input_errors.h"
#include "state/boundary_state.h"
#include "state/connector_counts.h"
#include "state/contact_state.h"
#include "state/part_record.h"
#include "state/sensor_counts.h"
#include "state/setup_counts.h"
#include "numerics/expression/builtin_routines.h"
#include "numerics/curves/curve_table.h"
#include "numerics/expression/model_accessors.h"
#include "numerics/expression/operation_table.h"
#include "numerics/expression/parameters.h"
#include "state/run_control.h"

namespace {

constexpr double full_pi = 3.141592653589793;

// Guards the function records of the curve table and the random generator
// against evaluations on several threads.
std::recursive_mutex record_mutex;  // an integrating function may call crv
std::mutex random_mutex;
// The seed given here serves until the first draw, which reseeds from the %seed parameter while
// rnd_seeded is 0.
std::mt19937 random_generator(1u);

void report(int32_t message_code) { input_error(command_function, 0, 0, 0, message_code, 1); }

// Rounds half away from zero into a 32-bit integer, clamped to its range.
int32_t nint(double x) {
  // NaN compares unequal to itself and becomes 0; converting it, or a number outside the range,
  // straight to an integer would be undefined.
  if (!(x == x)) return 0;
  const double r = std::round(x);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// Through a 32-bit integer and a single-precision real, as floor and round
// have always returned their results.
double through_int_and_float(double x) { return static_cast<double>(static_cast<float>(nint(x))); }

// The record of function index k; the curve table hands out a scratch
// record while it does not hold k yet (deck reading).
bool record_exists(int32_t k) { return k >= 1 && ia != nullptr && ra != nullptr; }
// Field numbers start at 1. A reference is returned, so an assignment to the call writes the
// record.
int32_t& record_int(int32_t k, int32_t field) { return curve_int_record(k)[field - 1]; }
double& record_real(int32_t k, int32_t field) { return curve_real_record(k)[field - 1]; }

// Parts and fields both count from 1: field 1 of part 2 lies part_rdata_width words after field 1
// of part 1.
double part_real(int32_t part, int32_t field) {
  return ra[ip_part_rdata + part_rdata_width * (part - 1) + field - 1];
}

// Gathers the value slots first..last in slot order into args, emptying them.
int32_t gather(OperandSlots& s, int32_t first, int32_t last, double* args, int32_t capacity) {
  int32_t n = 0;
  for (int32_t i = std::max(first, 1); i <= std::min(last, max_tokens); ++i) {
    if (!is_value_code(s.code[i])) continue;
    // Values beyond capacity are dropped, yet their slots are emptied all the same, so the result
    // count never exceeds the array.
    if (n < capacity) args[n++] = s.value[i];
    s.value[i] = 0.0;
    s.code[i] = 0;
  }
  return n;
}

// The value slots first..last, in order (positions into idx).
int32_t value_positions(const OperandSlots& s, int32_t first, int32_t last, int32_t* idx) {
  int32_t n = 0;
  for (int32_t i = std::max(first, 1); i <= std::min(last, max_tokens); ++i)
    if (is_value_code(s.code[i])) idx[n++] = i;
  return n;
}

// Forces of the legacy contact or contact with this ID (the contact wins).
bool contact_force(int32_t id, double f[3]) {
  bool found = false;
  for (int32_t i = 1; i <= legacy_contact_count; ++i) {
    // The -1 offsets word numbers that start at 1, so word 1 of the first record falls on the base
    // index.
    const int64_t record = int64_t{legacy_record_width} * (i - 1) - 1;
    if (ia[ip_cont_idata + record + legacy_iword::id] != id) continue;
    for (int c = 0; c < 3; ++c) f[c] = ra[ip_cont_rdata + record + legacy_rword::force + c];
    found = true;
  }
  // Searched second and without an early exit, so a match here overwrites the forces of a legacy
  // contact with the same ID.
  for (int32_t i = 1; i <= contact_count; ++i) {
    const int64_t record = int64_t{contact_record_words} * (i - 1) - 1;
    if (ia[ip_csup_idat + record + contact_iword::id] != id) continue;
    for (int c = 0; c < 3; ++c) f[c] = ra[ip_csup_rdat + record + contact_rword::force + c];
    found = true;
  }
  return found;
}

// Words first..first+2 of the *BC_MOTION entry with this ID.
bool bc_motion_values(int32_t id, int32_t first, double f[3]) {
  const int32_t n = bc_motion_entry_count();
  // The first entry with the ID wins. The parameter first counts words from 1 and selects forces
  // or moments.
  for (int32_t i = 1; i <= n; ++i) {
    if (ia[ip_presc_id + i - 1] != id) continue;
    for (int c = 0; c < 3; ++c)
      f[c] = ra[ip_presc_data + presc_data_width * (i - 1) + first - 1 + c];
    return true;
  }
  return false;
}

// Code 228 rises from 0 to A along half a cosine wave, 229 is its first and 230 its second time
// derivative. With A = 10, t1 = 0 and t2 = 2, time 1 gives s = 0.5, a value of 5 and a rate of 10
// * 1.5708 / 2 = 7.85. The ramp takes its time from the context cell, the derivatives from the
// evaluation clock, and the derivatives vanish outside t1..t2.
double smooth_ramp(int32_t code, const double* a) {
  const double A = a[0], t1 = a[1], t2 = a[2];
  if (code == 228) {
    const double time = evaluation_context().cell[cell_t];
    if (time < t1) return 0.0;
    if (time > t2) return A;
    const double s = (time - t1) / (t2 - t1);
    return A / 2.0 * (1.0 - std::cos(full_pi * s));
  }
  if (evaluation_clock->time < t1 || evaluation_clock->time > t2) return 0.0;
  const double s = (evaluation_clock->time - t1) / (t2 - t1);
  if (code == 229) return A * 1.5707963267948966 * std::sin(full_pi * s) / (t2 - t1);
  const double w = full_pi / (t2 - t1);
  return A / 2.0 * std::cos(full_pi * s) * w * w;
}

// Seeds the generator from %seed (rounded); the caller holds random_mutex.
void seed_from_parameter() {
  int32_t position = 1;
  const double seed = parameter_value_by_name("%seed", position);
  random_generator.seed(static_cast<uint32_t>(nint(seed)));
  // From now on draws continue the sequence and do not seed again.
  rnd_seeded = 1;
}

double draw_random() {
  std::lock_guard<std::mutex> lock(random_mutex);
  if (rnd_seeded == 0) seed_from_parameter();
  // The upper 24 bits of the draw are divided by 2^24. A float holds 24 bits exactly, so the
  // result lies in 0 <= r < 1 and the cast cannot round it up to 1.
  return static_cast<double>(static_cast<float>((random_generator() >> 8) * (1.0 / 16777216.0)));
}

// The function records whose evaluation waits, on this thread, for a
// function they call. A callee already among them closes a cycle, which
// would recurse without end: it is an input error naming that function (a
// function calling itself directly reads its own last value instead).
thread_local std::vector<int32_t> waiting_callers;

bool closes_cycle(int32_t callee) {
  return std::find(waiting_callers.begin(), waiting_callers.end(), callee) != waiting_callers.end();
}

void report_function_cycle(int32_t callee) {
  // Functions are numbered after the curves, so the entry is the position behind n_curves, or 0
  // for a plain curve.
  const int32_t entry = callee > n_curves ? callee - n_curves : 0;
  input_error_value(command_function, entry, 2, 0, message_function_cycle, 1,
                    record_int(callee, lc_user_id));
}

// crv/fcn: value of a curve, function or field (a1 the ID, a2 the abscissa).
double curve_call(const double* a, int32_t n, int32_t function_index) {
  // Resolves a reference to a field, curve or other function. Fields are answered first, depending
  // on the phase; for the rest the callee is either read from its record or evaluated on the spot.
  // The ID is also left in expression_curve_reference, which evaluate_compiled_function resets at
  // its start.
  const int32_t id = nint(n > 0 ? a[0] : 0.0);
  expression_curve_reference = id;
  const int32_t field = field_number_of(id);
  const int32_t phase = curve_phase_value();
  if (phase == -1 || (phase == 1 && field != 0)) return -id;  // placeholder for the deck readers
  if (phase == 0 && field != 0) return point_field_value(field);
  const int32_t callee = curve_record_index(id);
  if (callee == 0) return 0.0;  // reported by the look-up
  const bool own_record = record_exists(function_index);
  const bool caller_integrates =
      own_record && record_int(function_index, lc_integration_order) != 0;
  double result;
  // Uses the stored value in place of an evaluation if either side integrates or the function
  // names itself. A self-reference would otherwise never end, and evaluating an integrating callee
  // from here would advance it.
  if (caller_integrates || record_int(callee, lc_integration_order) != 0 ||
      callee == function_index) {
    result = record_real(callee, lc_value);
  } else if (closes_cycle(callee)) {
    report_function_cycle(callee);
    result = 0.0;
  } else {
    // The caller is pushed, not the callee: if function 5 calls 7 and 7 calls 5, then 5 is on the
    // list when the second call looks for it, and the cycle is reported. The pop must follow the
    // evaluation so that later calls start from the same list.
    waiting_callers.push_back(function_index);
    result = curve_value_at(callee, n > 1 ? a[1] : 0.0);
    waiting_callers.pop_back();
  }
  if (own_record) {
    std::lock_guard<std::recursive_mutex> lock(record_mutex);
    // The caller takes over the higher kind of the two, so a kind reached through a chain of calls
    // is passed on to the functions above.
    record_int(function_index, lc_kind) =
        std::max(record_int(function_index, lc_kind), record_int(callee, lc_kind));
  }
  return result;
}

// One-argument built-ins; returns false when the result slot is to keep
// its content.
bool one_value(int32_t code, double x, bool compile_time, double& r) {
  const double F = degree_factor;
  switch (code) {
    // At compile time the trigonometric functions give 1 whatever the argument, so work values
    // derived from them are placeholders. The degree versions divide the argument by F, and their
    // inverses multiply the result by it.
    case 200: r = compile_time ? 1.0 : std::sin(x / F); return true;
    case 201: r = compile_time ? 1.0 : std::cos(x / F); return true;
    case 252: r = compile_time ? 1.0 : std::tan(x / F); return true;
    case 257: r = compile_time ? 1.0 : std::sin(x); return true;
    case 258: r = compile_time ? 1.0 : std::cos(x); return true;
    case 259: r = compile_time ? 1.0 : std::tan(x); return true;
    case 273: r = compile_time ? 1.0 : std::asin(x) * F; return true;
    case 274: r = compile_time ? 1.0 : std::acos(x) * F; return true;
    case 275: r = compile_time ? 1.0 : std::atan(x) * F; return true;
    case 276: r = compile_time ? 1.0 : std::asin(x); return true;
    case 277: r = compile_time ? 1.0 : std::acos(x); return true;
    case 278: r = compile_time ? 1.0 : std::atan(x); return true;
    case 202: r = std::exp(x); return true;
    case 218: r = std::log(x); return true;
    case 227: r = std::sqrt(x); return true;
    case 219: r = std::fabs(x); return true;
    case 220: r = std::erf(x); return true;
    case 236: r = std::tanh(x); return true;
    // Zero counts as positive for this sign function, while the step function on the next line
    // gives 0 for zero.
    case 216: r = x < 0.0 ? -1.0 : 1.0; return true;
    case 217: r = x > 0.0 ? 1.0 : 0.0; return true;
    // The detour through a float rounds large results: 16777217 comes back as 16777216.
    case 260: r = through_int_and_float(std::floor(x)); return true;
    case 261: r = through_int_and_float(x); return true;
    default: break;
  }
  // The codes below read the model through an ID, so a compile-time call ends with 0 before any
  // look-up takes place.
  r = 0.0;
  if (compile_time) return true;
  const int32_t id = nint(x);
  // Outside phase 0 several look-ups are skipped. Node codes then return false, which leaves the
  // argument in the slot; sensor, joint and rigid body codes return true with 0.
  const bool guarded_off = curve_phase_value() != 0;
  switch (code) {
    case 203: case 204: case 205: case 206: case 207: case 208: case 209: {
      if (guarded_off) return false;
      const int32_t node = node_index(id);
      if (node == 0) { report(16); return false; }
      const int64_t base = 3LL * (node - 1);
      // Each node has three consecutive words, so codes 203, 204 and 205 pick offsets 0, 1 and 2;
      // the velocities use the same layout.
      if (code <= 205) { r = ra[ip_node_coord + base + code - 203]; return true; }
      if (code <= 208) { r = ra[ip_node_velo + base + code - 206]; return true; }
      const double* v = &ra[ip_node_velo + base];
      r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      return true;
    }
    case 210: case 211: case 212: case 213: {
      double f[3] = {0, 0, 0};
      if (!contact_force(id, f)) {
        // An unknown ID is not reported while the step count is -1; the slot keeps its argument
        // either way.
        if (run_step_count() != -1) report(69);
        return false;
      }
      r = code == 213 ? std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]) : f[code - 210];
      return true;
    }
    case 231: case 232: case 233: case 234: case 440: case 441: case 442: {
      double f[3] = {0, 0, 0};
      if (!bc_motion_values(
              id, code >= 440 ? presc_word::previous_moment : presc_word::previous_force, f)) {
        if (run_step_count() != -1) report(75);
        return false;
      }
      // Code 234 gives the length of the force vector. The others select a component by their
      // distance from the first code of their row, 231 for forces and 440 for moments.
      r = code == 234 ? std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2])
                      : f[code >= 440 ? code - 440 : code - 231];
      return true;
    }
    case 433: case 434: case 221: case 222: case 223: case 224: case 225: case 253:
    case 244: case 245: case 246: case 430: case 431: case 432: {
      const bool rigid = (code >= 244 && code <= 246) || (code >= 430 && code <= 432);
      // Checked before the part look-up, so a rigid body code does not raise an error about a
      // missing part in these phases.
      if (rigid && guarded_off) return true;
      const int32_t part = part_index(id);
      if (part == 0) { report(1); return true; }
      switch (code) {
        case 433: r = part_real(part, part_slot_mass); return true;
        case 434: r = part_real(part, part_slot_added_mass); return true;
        case 221: r = part_real(part, part_slot_internal_energy); return true;
        case 222:
          // Both shares are added, in the same way as the sum over all parts in no_argument.
          r = part_real(part, part_slot_kinetic_energy) + part_real(part, part_slot_nonphysical_kinetic);
          return true;
        case 223: case 224: case 225: r = part_real(part, part_slot_momentum + code - 223); return true;
        case 253: r = part_max_stress(part); return true;
        default: break;
      }
      // A part can exist without being a rigid body; displacement and rotation codes then raise
      // different messages and the result stays 0.
      const int32_t body = rigid_body_of_part(part);
      if (body == 0) { report(code <= 246 ? 106 : 219); return true; }
      const int32_t field =
          code <= 246 ? rigid_rword::displacement + code - 244 : rigid_rword::rotation + code - 430;
      r = ra[ip_rigid_rdata + rigid_rdata_width * (body - 1) + field - 1];
      return true;
    }
    case 401: case 402: case 403: case 404: case 405: case 406: case 407: case 408:
    case 409: case 410: case 411: case 412: case 413: case 414: case 415: case 419:
    case 436: case 437: case 438: {
      if (guarded_off) return true;
      const int32_t sensor = sensor_index(id);
      if (sensor == 0) { input_error_value(command_function, 0, 0, 0, 209, 1, id); return true; }
      // 401..415 and 419 read words 21..35 and 39; 436..438 words 41..43.
      const int32_t field = code >= 436 ? sensor_rword::stress + 1 + code - 436
                                        : sensor_rword::acceleration + code - 401;
      r = ra[ip_sensor_rdata + sensor_rdata_width * (sensor - 1) + field - 1];
      return true;
    }
    case 421: case 422: case 423: case 424: case 425: case 426: case 427: case 428: case 429:
    case 443: case 444: case 445: {
      if (guarded_off) return true;
      const int32_t joint = joint_index(id);
      if (joint == 0) { report(210); return true; }
      // 421..429 read words 81..89 (force, moment, angles); 443..445 the rates.
      const int32_t field =
          code >= 443 ? joint_rword::rates + code - 443 : joint_rword::force + code - 421;
      r = ra[ip_joint_rdata + joint_words * (joint - 1) + field - 1];
      return true;
    }
    case 256: r = output_sensor_value_of(id); return true;
    case 435: r = element_set_max_value(id); return true;
    case 254: r = geometry_volume_of(id, 0); return true;
    case 255: r = geometry_volume_of(id, 1); return true;
    case 263: r = geometry_volume_rate_of(id); return true;
    default: return false;
  }
}

// Built-ins without argument.
double no_argument(int32_t code, bool compile_time) {
  // Returning early also means that compiling an expression draws no number and leaves the random
  // sequence as it was.
  if (compile_time) return 0.0;
  switch (code) {
    case 247: return draw_random();
    case 248: case 249: {
      double sum = 0.0;
      for (int32_t part = 1; part <= n_parts; ++part)
        sum += code == 248 ? part_real(part, part_slot_elastic_energy)
                           : part_real(part, part_slot_kinetic_energy) +
                                 part_real(part, part_slot_nonphysical_kinetic);
      return sum;
    }
    case 251: return run_max_acceleration();
    default: return 0.0;
  }
}

double list_function(int32_t code, const double* a, int32_t n, bool compile_time,
                     int32_t geometry_flag, int32_t function_index, double& return_cell) {
  const EvaluationContext& ctx = evaluation_context();
  switch (code) {
    // The start value is also the answer for an empty list and caps the result: a minimum above
    // 1e20 is not returned, nor a maximum below -1e20 on the next line.
    case 214: { double r = 1e20; for (int32_t i = 0; i < n; ++i) r = std::min(r, a[i]); return r; }
    case 215: { double r = -1e20; for (int32_t i = 0; i < n; ++i) r = std::max(r, a[i]); return r; }
    case 238: return n >= 4 ? airy_elevation(a, ctx.cell[cell_t]) : 0.0;
    case 237: return n >= 5 ? airy_horizontal_velocity(a, ctx.cell[cell_t]) : 0.0;
    case 239: {
      if (n < 5 || compile_time) return 0.0;
      const double v[3] = {ctx.cell[cell_vx], ctx.cell[cell_vy], ctx.cell[cell_vz]};
      const double nn[3] = {ctx.cell[cell_xnorm], ctx.cell[cell_ynorm], ctx.cell[cell_znorm]};
      return airy_normal_velocity(a, ctx.cell[cell_t], v, nn);
    }
    default: break;
  }
  // The remaining functions depend on the state of the run and give 0 in the compile-time run;
  // min, max and the two wave functions above are computed there as well.
  if (compile_time) return 0.0;
  switch (code) {
    case 228: case 229: case 230: return n == 3 ? smooth_ramp(code, a) : 0.0;
    case 235: return curve_call(a, n, function_index);
    // Yields no value of its own; it hands the ID on as a negative reference, which sets it apart
    // from the positive one left by curve_call.
    case 243: expression_curve_reference = -nint(n > 0 ? a[0] : 0.0); return 0.0;
    case 262: {
      const int32_t k = curve_record_index(nint(n > 0 ? a[0] : 0.0));
      // The slope is the one last stored by an evaluation of that function in value mode; nothing
      // is evaluated here.
      return k == 0 ? 0.0 : record_real(k, lc_slope);
    }
    // The result is also put in the return cell, which becomes the first output if no value slot
    // survives.
    case 265: return return_cell = table_value_of(a, n);
    case 264: return return_cell = map_value_of(a, n);
    case 439: return curve_phase_value() == 1 || n < 2 ? 0.0 : specimen_value_at(a[1]);
    case 242: {
      // A nonzero geometry flag skips the distance search and answers with a very large distance.
      if (geometry_flag != 0) return 1e20;
      const double point[3] = {ctx.cell[cell_x], ctx.cell[cell_y], ctx.cell[cell_z]};
      return distance_to_surface_of(point, a, n);
    }
    case 240: {
      if (n < 5) return 0.0;
      const double p[3] = {ctx.cell[cell_x], ctx.cell[cell_y], ctx.cell[cell_z]};
      const double nn[3] = {ctx.cell[cell_xnorm], ctx.cell[cell_ynorm], ctx.cell[cell_znorm]};
      return mine_dry_pressure(a, n, p, nn, evaluation_clock->time, ctx.cell[cell_dist]);
    }
    default: return 0.0;
  }
}

// Fields 2 and 3 bound the target operand, which is changed in place, and 6 and 7 the source
// operand, which is consumed. Bounds are limited to the slot range before use.
void arithmetic(const int32_t* f, OperandSlots& s) {
  const int32_t code = f[4];
  const int32_t f2 = std::max(f[2], 1), f3 = std::min(f[3], max_tokens);
  const int32_t f6 = std::clamp(f[6], 1, max_tokens), f7 = std::min(f[7], max_tokens);
  if (code == 100 || code == 101) {
    const double sign = code == 100 ? 1.0 : -1.0;
    // Field 9 is the number of source values. A single one is applied to the whole target: 5 added
    // to (1 , 2 , 3) gives 6, 7 and 8.
    if (f[9] == 1) {
      for (int32_t i = f2; i <= f3; ++i) s.value[i] += sign * s.value[f6];
    } else {
      // Values are paired by order and not by slot distance, so the two sides may have separators
      // or gaps in different places: (1 , 2) + (10 , 20) gives 11 and 22.
      int32_t j = f6;
      for (int32_t i = f2; i <= f3; ++i) {
        if (!is_value_code(s.code[i])) continue;
        while (j <= f7 && !is_value_code(s.code[j])) ++j;
        if (j > f7) break;
        s.value[i] += sign * s.value[j++];
      }
    }
  } else {
    // Products take a single factor from the first source slot. Codes 107 and 108 carry a sign
    // taken from the right operand: 6 with code 107 and 2 gives -12.
    const double factor = code == 107 || code == 108 ? -s.value[f6] : s.value[f6];
    for (int32_t i = f2; i <= f3; ++i) {
      // Separators inside the target are scaled along with the values, which has no effect because
      // their value is not read.
      if (code == 102 || code == 107) s.value[i] *= factor; else s.value[i] /= factor;
    }
  }
  // Clears the whole source range with its separators, so that the next reduction finds just the
  // result.
  for (int32_t i = f6; i <= f7; ++i) {
    s.value[i] = 0.0;
    s.code[i] = 0;
  }
}

void vector_builtin(const int32_t* f, OperandSlots& s, bool compile_time, double& return_cell) {
  int32_t idx[max_tokens];
  // Works on the positions of the values, so commas between the arguments do not matter. Field 3
  // is the first value and field 6 the last.
  const int32_t n = value_positions(s, f[3], f[6], idx);
  const bool negate = f[10] == 1;
  switch (f[4]) {
    case 266: {
      double norm = 0.0;
      for (int32_t i = 0; i < n; ++i) {
        if (negate) s.value[idx[i]] = -s.value[idx[i]];
        norm += s.value[idx[i]] * s.value[idx[i]];
      }
      norm = std::sqrt(norm);
      return_cell = norm;
      // A zero vector is left as it is, which avoids a division by zero. For (3 , 4) the norm is 5
      // and the slots become 0.6 and 0.8.
      if (norm > 0.0)
        for (int32_t i = 0; i < n; ++i) { s.value[idx[i]] /= norm; s.code[idx[i]] = tok::constant; }
      return;
    }
    case 267: {
      // The first half of the values is multiplied by the second half: 1, 2, 3, 4, 5, 6 gives 1 *
      // 4 + 2 * 5 + 3 * 6 = 32. The sum goes to the first slot and the others are emptied.
      const int32_t k = n / 2;
      double sum = 0.0;
      for (int32_t i = 0; i < k; ++i) sum += s.value[idx[i]] * s.value[idx[k + i]];
      if (negate) sum = -sum;
      return_cell = sum;
      for (int32_t i = 1; i < n; ++i) { s.value[idx[i]] = 0.0; s.code[idx[i]] = 0; }
      if (n > 0) { s.value[idx[0]] = sum; s.code[idx[0]] = tok::constant; }
      return;
    }
    case 268: {
      if (n < 6) return;
      double a[3], b[3];
      // Both operands are copied first because the product is written into the slots of the first
      // one.
      for (int c = 0; c < 3; ++c) { a[c] = s.value[idx[c]]; b[c] = s.value[idx[3 + c]]; }
      const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                           a[0] * b[1] - a[1] * b[0]};
      for (int32_t i = 0; i < n; ++i) { s.value[idx[i]] = 0.0; s.code[idx[i]] = 0; }
      for (int c = 0; c < 3; ++c) {
        s.value[idx[c]] = negate ? -r[c] : r[c];
        s.code[idx[c]] = tok::constant;
      }
      return;
    }
    case 454: {
      double a[20] = {};
      // At most 20 values are passed on, the first of them as the ID of the function. Further
      // values are ignored, but their slots are emptied too.
      const int32_t m = std::min(n, 20);
      for (int32_t i = 0; i < m; ++i) a[i] = s.value[idx[i]];
      for (int32_t i = 0; i < n; ++i) { s.value[idx[i]] = 0.0; s.code[idx[i]] = 0; }
      double r = 0.0;
      if (!compile_time && curve_phase_value() == 0 && m > 0) r = user_function_value(nint(a[0]), a + 1, m - 1);
      if (negate) r = -r;
      return_cell = r;
      s.value[f[3]] = r;
      s.code[f[3]] = tok::constant;
      return;
    }
    default: return;
  }
}

void matrix_builtin(const int32_t* f, OperandSlots& s) {
  MatrixWorkArea area;
  int32_t idx[max_tokens];
  // For a matrix product this counts the first operand alone; the second lies in fields 6 and 7.
  // The work area arrays start at 1, hence the i + 1 in the copies below.
  const int32_t na = value_positions(s, f[2], f[3], idx);
  const bool negate = f[10] == 1;
  const int32_t code = f[4];
  if (code == 272 || code == 270) {
    // The inverse reads A and answers in R, the transpose reads R and answers in B.
    double* in = code == 272 ? area.A() : area.R();
    for (int32_t i = 0; i < std::min(na, 20); ++i) in[i + 1] = s.value[idx[i]];
    const double* out = area.R();
    if (code == 272) {
      matrix_inverse(area, na);
    } else {
      matrix_transpose(area, na);
      out = area.B();
    }
    // Other counts leave the slots as they were. Written results reuse the slots of the input
    // values, so the row separators keep their places.
    if (na != 4 && na != 9) return;
    for (int32_t i = 0; i < na; ++i) s.value[idx[i]] = negate ? -out[i + 1] : out[i + 1];
    return;
  }
  int32_t count = 0;
  // A product may spread over both operands and the comma between them, a rotation matrix over its
  // own argument range.
  const int32_t write_last = code == 269 ? f[7] : f[3];
  if (code == 271) {
    for (int32_t i = 0; i < std::min(na, 4); ++i) area.A()[i + 1] = s.value[idx[i]];
    rotation_matrix(area);
    count = 11;
  } else {
    int32_t idx2[max_tokens];
    const int32_t nb = value_positions(s, f[6], f[7], idx2);
    // Both operands must be copied into the work area before the layout below overwrites their
    // slots.
    for (int32_t i = 0; i < std::min(na, 20); ++i) area.A()[i + 1] = s.value[idx[i]];
    for (int32_t i = 0; i < std::min(nb, 20); ++i) area.B()[i + 1] = s.value[idx2[i]];
    matrix_product(area, na, nb, count);
  }
  // The result is laid out from the first slot of the operands on; the
  // compiler has checked that it fits before write_last.
  for (int32_t i = f[2]; i <= std::min(write_last, max_tokens); ++i) {
    const int32_t k = i - f[2] + 1;
    if (k <= count && k <= 20) {
      // The separators come from the type list of the result, and a 109 gets the value 0. Slots
      // behind the result are emptied, which removes what is left of the operands.
      s.code[i] = area.type[k];
      s.value[i] = area.type[k] == 109 ? 0.0 : (negate ? -area.R()[k] : area.R()[k]);
    } else {
      s.code[i] = 0;
      s.value[i] = 0.0;
    }
  }
}

}  // namespace

// Runs one instruction on the slots. Field 4 selects the operation; for most shapes field 1 is the
// operand and field 3 the result slot, while arithmetic, vector and matrix operations read the
// fields as ranges. Built-ins may also leave a result in return_cell.
void execute_instruction(const int32_t* f, OperandSlots& s, bool compile_time,
                         int32_t geometry_flag, int32_t function_index, double& return_cell) {
  const int32_t f1 = std::clamp(f[1], 1, max_tokens);
  const int32_t f3 = std::clamp(f[3], 1, max_tokens);
  // Field 5 shifts an ID by the offset chosen at compile time and is 0 for other operations.
  s.value[f1] += f[5];
  const double x = s.value[f1];
  const int32_t code = f[4];
  switch (operation_info(code).shape) {
    // These two return at once because their fields 1 to 3 describe a range. The clean-up at the
    // end would take its first slot for a used-up operand and erase a result value.
    case OperationShape::arithmetic: arithmetic(f, s); return;
    case OperationShape::matrix: matrix_builtin(f, s); return;
    case OperationShape::power: {
      const int32_t f2 = std::clamp(f[2], 1, max_tokens);
      const double r = std::pow(x, s.value[f2]);
      // Operands are zeroed before the result is stored, as the result shares a slot with one of
      // them. The negate case below depends on the same order.
      s.value[f1] = s.value[f2] = 0.0;
      s.value[f3] = r;
      break;
    }
    case OperationShape::negate: s.value[f1] = 0.0; s.value[f3] = -x; break;
    case OperationShape::one_value: {
      double r = 0.0;
      // Treated apart from one_value because it depends on the geometry flag, which that function
      // does not receive.
      if (code == 226) {
        r = compile_time || geometry_flag != 0 ? 0.0 : face_set_volume_of(nint(x));
        s.value[f3] = r;
      } else if (one_value(code, x, compile_time, r)) {
        s.value[f3] = r;
      }
      break;
    }
    case OperationShape::no_argument:
      s.value[f3] = no_argument(code, compile_time);
      // The slot held the code of the function itself and has to be marked as a value for later
      // instructions to find it.
      s.code[f3] = tok::constant;
      break;
    case OperationShape::list: {
      double args[max_tokens];
      // Emptying the arguments comes first, so the result written to f3 is not cleared with them.
      const int32_t n = gather(s, f[1], f[2], args, max_tokens);
      s.value[f3] = list_function(code, args, n, compile_time, geometry_flag, function_index, return_cell);
      s.code[f3] = tok::constant;
      break;
    }
    case OperationShape::vector: vector_builtin(f, s, compile_time, return_cell); break;
    case OperationShape::value: break;
  }
  // Frees the operand slots but spares the result if it shares one of them.
  if (f1 != f3) s.code[f1] = 0;
  if (f[2] != 0 && f[2] != f3 && f[2] >= 1 && f[2] <= max_tokens) s.code[f[2]] = 0;
}

namespace {

// Condition mode: comparisons of value pairs, combined with "&" and "|"
// left to right. "<" or ">" directly followed by "=" is "<=" or ">=".
int32_t evaluate_condition(const OperandSlots& s, int32_t last, bool& any_comparison) {
  // Values are taken in pairs: the first is kept as reference, the second completes the
  // comparison. The connectives have equal rank, so 1 = 1 | 1 = 1 & 1 = 2 is read as (true or
  // true) and false, which is 0.
  enum Cmp { none, eq, gt, lt, ne, ge, le };
  Cmp cmp = none;
  bool have_reference = false;
  double reference = 0.0;
  int32_t pending = 0;  // connective before the next comparison result: 0 none, '&', '|'
  bool have_result = false, result = false;
  int32_t previous_code = 0;
  any_comparison = false;
  for (int32_t i = 1; i <= last; ++i) {
    const int32_t code = s.code[i];
    if (code >= tok::equal && code <= tok::not_equal) {
      any_comparison = true;
      // For 3 < = 5 the "<" first sets lt, and the "=" then turns it into le. Empty slots do not
      // update previous_code, so a gap between the two signs makes no difference.
      if (code == tok::equal && previous_code == tok::less) cmp = le;
      else if (code == tok::equal && previous_code == tok::greater) cmp = ge;
      else cmp = code == tok::equal ? eq : code == tok::greater ? gt : code == tok::less ? lt : ne;
    } else if (code == tok::op_and || code == tok::op_or) {
      pending = code == tok::op_and ? '&' : '|';
    } else if (is_value_code(code)) {
      if (!have_reference) {
        have_reference = true;
        reference = s.value[i];
      } else {
        const double v = s.value[i];
        bool holds = false;
        switch (cmp) {
          case eq: holds = reference == v; break;
          case gt: holds = reference > v; break;
          case lt: holds = reference < v; break;
          case ne: holds = reference != v; break;
          case ge: holds = reference >= v; break;
          case le: holds = reference <= v; break;
          case none: break;
        }
        // A pair without a comparison between its values is dropped and does not touch the result.
        if (cmp != none) {
          if (!have_result) result = holds;
          else if (pending == '&') result = result && holds;
          else result = result || holds;
          have_result = true;
          pending = 0;
        }
        have_reference = false;
        cmp = none;
      }
    }
    // A value also updates previous_code, so the "=" in a < b = c does not merge with the earlier
    // "<".
    if (code != 0) previous_code = code;
  }
  return result ? 1 : 0;
}

void append_integer(EvaluationOutput& out, int64_t value, bool& overflow) {
  // A full list sets the flag and writes nothing; the caller stops its loops on the flag and
  // reports the error once.
  if (out.integer_count >= static_cast<int32_t>(out.integers.size())) {
    overflow = true;
    return;
  }
  out.integers[out.integer_count++] = static_cast<int32_t>(value);
}

}  // namespace

void evaluate_compiled_function(const double* token_real, const int32_t* token_code,
                                const int32_t* instructions, int32_t instruction_count,
                                int32_t mode, int32_t geometry_flag, EvaluationOutput& output,
                                int32_t function_index) {
  // Lets the caller see whether this evaluation referred to a curve, without a reference left from
  // an earlier one.
  expression_curve_reference = 0;
  error_context.entry_index = function_index;
  const bool has_record = record_exists(function_index);
  int32_t integration_order = 0;
  // An integrating function advances once per time: the whole evaluation
  // holds the record lock so that two threads cannot both advance it.
  std::unique_lock<std::recursive_mutex> integrating_lock(record_mutex, std::defer_lock);
  // The order has to be read under the lock. It is released at once for a function that does not
  // integrate and otherwise held until the return.
  if (has_record && mode == 0) {
    integrating_lock.lock();
    integration_order = record_int(function_index, lc_integration_order);
    if (integration_order == 0) integrating_lock.unlock();
  }
  double cell = 0.0;  // output(1) as a return cell of some built-ins
  // The function has already been advanced to this time, and a second step would add dt twice. The
  // stored value is returned and no instruction is run. The exact comparison works because the
  // record holds a copy of the clock.
  if (integration_order >= 1 && record_real(function_index, lc_eval_time) == evaluation_clock->time) {
    if (!output.values.empty()) output.values[0] = record_real(function_index, lc_value);
    return;
  }

  OperandSlots s;
  const EvaluationContext& ctx = evaluation_context();
  int32_t last = 0;
  for (int32_t i = 1; i <= max_tokens; ++i) {
    s.code[i] = token_code[i];
    // The caller's token arrays stay unchanged; only this local copy is reduced, so a compiled
    // expression can be replayed any number of times.
    s.value[i] = token_real[i];
    const int32_t code = s.code[i];
    if (is_context_code(code)) {
      // Context codes start behind 3150, so 3151 reads cell 1. A code beyond the last cell gives
      // 0.
      const int32_t c = code - 3150;
      s.value[i] = c >= 1 && c <= evaluation_cells ? ctx.cell[c] : 0.0;
    } else if (is_parameter_code(code)) {
      const int32_t p = code - tok::constant;
      if (p <= max_parameters * max_parameter_elements) {
        s.value[i] = parameter_table.value[p];
        mark_parameter_referenced(parameter_of_position(p));
      }
    }
    if (code != 0) last = i;
  }

  for (int32_t k = 1; k <= std::min(instruction_count, max_instructions); ++k) {
    const int32_t* f = instructions + instruction_fields * (k - 1);  // f[1..10]
    // An all-zero record marks the end of the instructions when the count given is larger than the
    // number in use.
    if (f[1] == 0) break;
    execute_instruction(f, s, false, geometry_flag, function_index, cell);
  }

  if (mode == 1) {
    if (!output.integers.empty()) output.integers[0] = 0;
    output.integer_count = 0;
    bool any_comparison = false;
    const int32_t truth = evaluate_condition(s, last, any_comparison);
    // A single comparison anywhere turns the whole expression into a condition with one 0 or 1 as
    // its output.
    if (any_comparison) {
      if (!output.integers.empty()) output.integers[0] = truth;
      output.integer_count = 1;
      return;
    }
    bool overflow = false;
    for (int32_t i = 1; i <= last && !overflow; ++i) {
      if (!is_value_code(s.code[i])) continue;
      const int32_t start = nint(s.value[i]);
      append_integer(output, start, overflow);
      // Looks ahead for a range mark before the next value. For 3, range, 6 the list receives 3
      // here and 4, 5, 6 from the loop below; with an end below the start just the start is
      // listed.
      int32_t j = i + 1;
      while (j <= last && !is_value_code(s.code[j]) && s.code[j] != tok::range) ++j;
      if (j <= last && s.code[j] == tok::range) {
        int32_t e = j + 1;
        while (e <= last && !is_value_code(s.code[e])) ++e;
        if (e <= last) {
          const int32_t end = nint(s.value[e]);
          // Counts in 64 bits so that an end at the largest 32-bit integer cannot overflow the
          // loop variable.
          for (int64_t v = static_cast<int64_t>(start) + 1; v <= end && !overflow; ++v)
            append_integer(output, v, overflow);
          // Continues behind the end value, which would otherwise be appended a second time as a
          // start.
          i = e;
        }
      }
    }
    if (overflow) input_error(-1, -1, -1, -1, 48, 1);  // the list does not fit its field
    return;
  }

  // Value mode: the surviving values in slot order.
  int32_t count = 0, groups = 1;
  const int32_t walk_last = instruction_count == 0 ? max_tokens : last;
  const int32_t capacity = static_cast<int32_t>(output.values.size());
  bool overflow = false;
  // Stands as the first output unless a surviving value overwrites it in the loop.
  if (capacity > 0) output.values[0] = cell;
  for (int32_t i = 1; i <= walk_last; ++i) {
    // Each row separator opens another group, so a 3 by 3 result with two separators reports 3
    // groups.
    if (s.code[i] == tok::semicolon) ++groups;
    if (!is_value_code(s.code[i]) || (instruction_count == 0 && s.code[i] == tok::first_value)) continue;
    // Counting goes on past the capacity, but nothing is written there; the error follows after
    // the loop.
    if (count < capacity) output.values[count] = s.value[i]; else overflow = true;
    ++count;
    if (instruction_count == 0 && integration_order != 0) break;
  }
  if (overflow) input_error(-1, -1, -1, -1, 48, 1);
  expression_value_count = std::min(count, capacity);
  expression_group_count = groups;

  if (!has_record || capacity == 0) return;
  // A plain value without instructions has nothing to record unless it is to be integrated.
  if (instruction_count == 0 && integration_order == 0) return;
  const double f = output.values[0];
  const double dt = run_time_step();
  if (integration_order == 0) {
    std::lock_guard<std::recursive_mutex> lock(record_mutex);
    const double previous = record_real(function_index, lc_value);
    record_real(function_index, lc_value) = f;
    // The slope is taken once per time, from the value stored before: 2 followed by 5 with dt =
    // 0.1 gives 30. A repeated evaluation at the same time replaces the value and leaves the slope
    // alone.
    if (evaluation_clock->time > record_real(function_index, lc_eval_time)) {
      record_real(function_index, lc_slope) = (f - previous) / dt;
      record_real(function_index, lc_eval_time) = evaluation_clock->time;
    }
  } else if (integration_order == 1) {
    // One explicit step: a stored value of 1, f = 4 and dt = 0.1 give 1.4. The integrand itself is
    // the slope. Setting the time in the record is what makes a second call at this time return
    // early.
    output.values[0] = record_real(function_index, lc_value) + dt * f;
    record_real(function_index, lc_value) = output.values[0];
    record_real(function_index, lc_slope) = f;
    record_real(function_index, lc_eval_time) = evaluation_clock->time;
  } else {
    // The slope is advanced first and the new slope then moves the value. With slope 2, f = 10 and
    // dt = 0.1 the slope becomes 3 and the value grows by 0.3; swapping the two lines would add
    // 0.2.
    record_real(function_index, lc_slope) += dt * f;
    record_real(function_index, lc_value) += dt * record_real(function_index, lc_slope);
    output.values[0] = record_real(function_index, lc_value);
    record_real(function_index, lc_eval_time) = evaluation_clock->time;
  }
}

std::string expression_random_state() {
  std::lock_guard<std::mutex> lock(random_mutex);
  std::ostringstream text;
  // The text holds the full state of the generator, so restoring it continues the sequence at the
  // same draw.
  text << random_generator;
  return text.str();
}

void reseed_expression_random() {
  std::lock_guard<std::mutex> lock(random_mutex);
  seed_from_parameter();
}

bool expression_random_restore(const std::string& state) {
  std::lock_guard<std::mutex> lock(random_mutex);
  std::istringstream text(state);
  // Read into a separate generator first, so that a text which cannot be parsed leaves the running
  // sequence untouched. The flag rnd_seeded is not changed here, and draw_random uses the restored
  // state only while that flag is nonzero.
  std::mt19937 restored;
  text >> restored;
  if (text.fail()) return false;
  random_generator = restored;
  return true;
}
