// The script material in the V8 engine. The engine and one context are
// made at the first *MAT_USER_JS; the context holds nothing but the
// language itself and the nine native functions below, so a script has no
// file, network or process access.
#ifdef KESTOVA_V8
#include <libplatform/libplatform.h>
#include <v8.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "materials/damage_models.h"
#include "materials/script_material.h"
#include "materials/script_material_prelude.h"
#include "materials/yield_functions.h"
#include "database/history_tables.h"
#include "numerics/curves/curve_table.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

// The arrays of the current call, by ArrayType, with their lengths (in
// values) for the index checks.
struct SharedArrays {
  // Type 0 is the integer array, one fail flag per element; it has its own pointer, so entry 0 of
  // reals stays null and types 1 to 8 use entries 1 to 8.
  int32_t* fail = nullptr;
  double* reals[9] = {};
  int64_t length[9] = {};
};

// The isolate stays entered on the thread that made it, so calls into the script must come from
// that thread. The context is a Global because a Local handle dies with its HandleScope, while
// this one has to last from call to call.
struct ScriptEngine {
  std::unique_ptr<v8::Platform> platform;
  // The isolate gets a raw pointer to the allocator, so the allocator must live at least as long
  // as the isolate.
  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
  v8::Isolate* isolate = nullptr;
  v8::Global<v8::Context> context;
};

// What the script's getters answered when the material was created; these answers are not asked
// for again during the run.
struct ScriptMaterial {
  bool elastic_update = false;
  int32_t history_count = 0;
  std::string name;
  // Pairs of an index counted from 0 and a name that is not empty; unnamed variables have no
  // entry.
  std::vector<std::pair<int32_t, std::string>> named_history;
  // One rate per integration point of the group in work. It grows to the largest group met and is
  // not shrunk, so its size can exceed the current group's points.
  std::vector<double> strain_rate;
};

ScriptEngine* engine = nullptr;  // made once, never disposed
// Set once the script has loaded without error. A null pointer means there is no script material,
// and init, run, registration and destroy then return at once.
std::unique_ptr<ScriptMaterial> material;
// Filled by share before the init and run functions and emptied after them. During the create
// function and the getters it is empty, so an array access from there raises an exception.
SharedArrays shared;

// Every call into the script (its top level, the create, init and run
// functions and the getters) runs under a watchdog thread: a call still
// running after the time bound, or when a terminate signal comes, has its
// execution terminated, and the run stops with a message that names the
// script and the function. Without it a script caught in an endless loop
// held the run for good and a terminate signal waited for a step start that
// never came. The bound is KESTOVA_SCRIPT_SECONDS (seconds, default 600).
struct Watchdog {
  // Guards the fields below, which the calling thread and the watchdog thread both read and write.
  std::mutex mutex;
  std::condition_variable wake;
  bool active = false;  // a call is running
  std::chrono::steady_clock::time_point deadline;
  int32_t stopped = 0;  // 1: the time bound, 2: a terminate signal
};
Watchdog* watchdog = nullptr;  // made with the engine, never disposed
std::string script_path;        // as the deck gave it

// Unset, non-numeric, zero or negative text gives 600: "abc" reads as 0 and so becomes 600, while
// "2.5" gives 2.5.
double script_seconds() {
  const char* text = std::getenv("KESTOVA_SCRIPT_SECONDS");
  const double seconds = text != nullptr ? std::strtod(text, nullptr) : 0.0;
  return seconds > 0.0 ? seconds : 600.0;
}

// Runs on its own thread for the life of the process. The wait releases the mutex for about 50 ms
// at a time, which lets a call start or end in between; waking early merely makes one more check.
void watchdog_loop() {
  std::unique_lock<std::mutex> lock(watchdog->mutex);
  for (;;) {
    watchdog->wake.wait_for(lock, std::chrono::milliseconds(50));
    if (!watchdog->active) continue;
    int32_t reason = 0;
    // A terminate signal is looked at before the clock, so when both apply the run reports the
    // signal.
    if (terminate_signal_received.load() != 0) reason = 2;
    else if (std::chrono::steady_clock::now() >= watchdog->deadline) reason = 1;
    if (reason == 0) continue;
    // The reason is stored before the termination is requested and under the same lock, so the
    // thread that comes back from the script finds it set. Clearing active keeps one call from
    // being terminated twice.
    watchdog->stopped = reason;
    watchdog->active = false;
    engine->isolate->TerminateExecution();
  }
}

// The watch over one call.
class WatchedCall {
 public:
  WatchedCall() {
    // Holding the lock over the whole set-up keeps the watchdog from seeing active set together
    // with the deadline of an earlier call.
    std::lock_guard<std::mutex> lock(watchdog->mutex);
    // A termination the watchdog asked for as the last call returned
    // belongs to that call.
    engine->isolate->CancelTerminateExecution();
    watchdog->active = true;
    watchdog->stopped = 0;
    watchdog->deadline = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(script_seconds()));
  }
  // From here on the watchdog leaves the isolate alone. The destructor waits for the lock, so it
  // cannot run in the middle of a termination request.
  ~WatchedCall() {
    std::lock_guard<std::mutex> lock(watchdog->mutex);
    watchdog->active = false;
  }
  // A copy would end the watch in its destructor while the original call is still running.
  WatchedCall(const WatchedCall&) = delete;
  WatchedCall& operator=(const WatchedCall&) = delete;
  int32_t stopped() const {
    std::lock_guard<std::mutex> lock(watchdog->mutex);
    return watchdog->stopped;
  }
};

// The length is passed along, so text with a zero byte inside is taken whole. ToLocalChecked ends
// the process when V8 cannot make the string.
v8::Local<v8::String> v8_text(v8::Isolate* isolate, const std::string& text) {
  return v8::String::NewFromUtf8(isolate, text.c_str(), v8::NewStringType::kNormal,
                                 static_cast<int>(text.size()))
      .ToLocalChecked();
}

// The conversion follows JavaScript's own rules and can run a toString of the script; if that
// throws, the pointer is null and the fixed text is returned instead.
std::string text_of(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  v8::String::Utf8Value utf8(isolate, value);
  return *utf8 != nullptr ? std::string(*utf8, static_cast<size_t>(utf8.length()))
                          : std::string("<string conversion failed>");
}

// Throws a bare string, not an Error object, so a catch in the script receives the text itself.
// The exception takes effect when the native function returns, hence the callers return right
// after it.
void raise(v8::Isolate* isolate, const std::string& text) {
  isolate->ThrowException(v8_text(isolate, text));
}

// Converts as JavaScript does for 32-bit integers: 4.7 gives 4, and a missing argument, which
// reads as undefined, gives 0. A conversion that throws also yields 0.
int32_t int_argument(const v8::FunctionCallbackInfo<v8::Value>& info, int i) {
  return info[i]->Int32Value(info.GetIsolate()->GetCurrentContext()).FromMaybe(0);
}

// A missing argument becomes NaN here, not 0, so it stays visible in the numbers computed from it.
double real_argument(const v8::FunctionCallbackInfo<v8::Value>& info, int i) {
  return info[i]->NumberValue(info.GetIsolate()->GetCurrentContext()).FromMaybe(std::nan(""));
}

// The array of a type for a read or write at index..index+count-1: null
// (with the exception raised) when it is not available or the range leaves
// it.
bool in_range(v8::Isolate* isolate, int32_t type, int64_t index, int64_t count, const char* what) {
  // The type is used as an index without a check, so callers must have limited it to 0..8 first.
  const bool available = type == 0 ? shared.fail != nullptr : shared.reals[type] != nullptr;
  if (!available) {
    raise(isolate, what);
    return false;
  }
  // The sum is formed in 64 bits, so two large 32-bit arguments cannot wrap round and pass. A
  // count of 0 is accepted up to and including index == length.
  if (index < 0 || count < 0 || index + count > shared.length[type]) {
    // The message names the last index of the range: index 10 with count 6 reports 15. For a
    // negative index it names that index itself.
    raise(isolate, std::string(what) + ": index " + std::to_string(index + (index < 0 ? 0 : std::max<int64_t>(count - 1, 0))) +
                       " out of range");
    return false;
  }
  return true;
}

const char* fetch_text(int32_t type) {
  return type == 0 ? "Error fetching array value (integer)" : "Error fetching array value (double)";
}

void get_array_value(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  const int32_t type = int_argument(info, 0), index = int_argument(info, 1);
  // An index of -1 is answered with undefined and no exception, before the type is even looked at.
  if (index == -1) return;
  if (type < 0 || type > 8) return raise(isolate, "Error fetching array value, no type was seleted");
  if (!in_range(isolate, type, index, 1, fetch_text(type))) return;
  if (type == 0)
    info.GetReturnValue().Set(shared.fail[index]);
  else
    info.GetReturnValue().Set(shared.reals[type][index]);
}

void get_array_values(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  const int32_t type = int_argument(info, 0), offset = int_argument(info, 1),
                count = int_argument(info, 2);
  // As with the single value, a count of -1 gives undefined without an exception; other negative
  // counts are refused by in_range.
  if (count == -1) return;
  if (type < 0 || type > 8) return raise(isolate, "Error fetching array, no type was seleted");
  if (!in_range(isolate, type, offset, count, fetch_text(type))) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The script receives a copy. Changing its elements leaves the solver's array as it was until
  // the script writes them back through one of the set functions.
  v8::Local<v8::Array> values = v8::Array::New(isolate, count);
  for (int32_t i = 0; i < count; ++i) {
    v8::Local<v8::Value> v = type == 0 ? v8::Local<v8::Value>(v8::Integer::New(isolate, shared.fail[offset + i]))
                                       : v8::Local<v8::Value>(v8::Number::New(isolate, shared.reals[type][offset + i]));
    values->Set(context, static_cast<uint32_t>(i), v).Check();
  }
  info.GetReturnValue().Set(values);
}

// The values to write: the elements of an array, or the one value.
std::vector<v8::Local<v8::Value>> written_values(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  // The handles belong to the handle scope of the running native function, so the vector must not
  // be kept beyond that call.
  std::vector<v8::Local<v8::Value>> values;
  if (value->IsArray()) {
    v8::Local<v8::Array> array = value.As<v8::Array>();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    for (uint32_t i = 0; i < array->Length(); ++i) values.push_back(array->Get(context, i).ToLocalChecked());
  } else {
    values.push_back(value);
  }
  return values;
}

void set_array_value_int(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  const char* text = "Error assigning array value (integer)";
  const int32_t type = int_argument(info, 0), index = int_argument(info, 1);
  if (type != 0) return raise(isolate, text);
  const std::vector<v8::Local<v8::Value>> values = written_values(isolate, info[2]);
  // The whole range is checked before the first write, so a refused assignment leaves the flags
  // untouched.
  if (!in_range(isolate, type, index, static_cast<int64_t>(values.size()), text)) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The flags are converted like integer arguments: a fraction is cut off and NaN or undefined
  // becomes 0, which is the flag of a standing element.
  for (size_t i = 0; i < values.size(); ++i) shared.fail[index + static_cast<int64_t>(i)] = values[i]->Int32Value(context).FromMaybe(0);
}

// Common end of the two functions that write reals; text is the caller's own error message. Type 0
// is refused, as the flags are integers. An element that is undefined is stored as NaN.
void write_reals(v8::Isolate* isolate, int32_t type, int32_t index,
                 const std::vector<v8::Local<v8::Value>>& values, const char* text) {
  if (type < 1 || type > 8) return raise(isolate, text);
  if (!in_range(isolate, type, index, static_cast<int64_t>(values.size()), text)) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  for (size_t i = 0; i < values.size(); ++i)
    shared.reals[type][index + static_cast<int64_t>(i)] = values[i]->NumberValue(context).FromMaybe(std::nan(""));
}

// Takes the third argument as an array or as one number.
void set_array_value_double(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  write_reals(isolate, int_argument(info, 0), int_argument(info, 1), written_values(isolate, info[2]),
              "Error assigning array value (double)");
}

// Takes the values as separate arguments after the type and index: (3, 6, a, b) writes a to index
// 6 and b to index 7 of the stresses.
void set_array_values_double(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::vector<v8::Local<v8::Value>> values;
  for (int i = 2; i < info.Length(); ++i) values.push_back(info[i]);
  write_reals(info.GetIsolate(), int_argument(info, 0), int_argument(info, 1), values,
              "Error assigning array values (double)");
}

void curve_u2i(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const int32_t id = int_argument(info, 0), key = int_argument(info, 1);
  info.GetReturnValue().Set(CURVE_U2I(&id, &key));
}

void load_curve(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const int32_t index = int_argument(info, 0);
  const double x = real_argument(info, 1);
  double value = 0.0;
  LOAD_CURVE(&index, &x, &value);
  info.GetReturnValue().Set(value);
}

// Up to nine reals from an array, or the number as the first.
void nine_reals(const v8::FunctionCallbackInfo<v8::Value>& info, int i, double out[9]) {
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  for (int k = 0; k < 9; ++k) out[k] = 0.0;
  if (info[i]->IsArray()) {
    v8::Local<v8::Array> array = info[i].As<v8::Array>();
    // A longer array is cut at nine and a shorter one leaves zeros: [2, 5] gives 2, 5 and seven
    // zeros, the plain number 2 gives 2 and eight zeros.
    for (uint32_t k = 0; k < std::min<uint32_t>(9, array->Length()); ++k)
      out[k] = array->Get(context, k).ToLocalChecked()->NumberValue(context).FromMaybe(0.0);
  } else {
    out[0] = real_argument(info, i);
  }
}

// Expects 24 arguments by position: stress components at 6..11, strain components at 12..17 and
// the scalars around them. The model works on local copies, so whatever it changes besides the
// damage d is dropped, and d is the return value.
void damage(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const int32_t type = int_argument(info, 0), erode = int_argument(info, 1);
  double fields[9], parameters[9];
  nine_reals(info, 2, fields);
  nine_reals(info, 3, parameters);
  double d = real_argument(info, 4), state = real_argument(info, 5);
  double stress[6], strain[6];
  for (int k = 0; k < 6; ++k) {
    stress[k] = real_argument(info, 6 + k);
    strain[k] = real_argument(info, 12 + k);
  }
  double equivalent = real_argument(info, 18);
  const double pressure = real_argument(info, 19), epsp = real_argument(info, 20),
               depsp = real_argument(info, 21);
  double rate = real_argument(info, 22);
  const double temperature = real_argument(info, 23);
  // The volumetric strain is not an argument of the script; it is the trace of the strain given.
  // The material directions are passed as the identity.
  const double volumetric = strain[0] + strain[1] + strain[2];
  const double directions[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  DAMAGE(&type, &erode, fields, parameters, &d, &state, stress, &equivalent, &pressure, strain,
         &epsp, &depsp, &rate, &temperature, &volumetric, directions);
  info.GetReturnValue().Set(d);
}

void print(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::string line;
  for (int i = 0; i < info.Length(); ++i) {
    if (i > 0) line += ' ';
    line += text_of(info.GetIsolate(), info[i]);
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Writes to stderr the script name, line and exception, then the source line with carets under the
// faulty columns, then the stack if there is one. Without a message object just the exception text
// can be given.
void report_exception(v8::Isolate* isolate, const v8::TryCatch& caught) {
  const std::string exception = text_of(isolate, caught.Exception());
  v8::Local<v8::Message> message = caught.Message();
  if (message.IsEmpty()) {
    std::fprintf(stderr, "111%s\n", exception.c_str());
    std::fflush(stderr);
    return;
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  const std::string name = text_of(isolate, message->GetScriptOrigin().ResourceName());
  std::fprintf(stderr, "%s:%i: %s\n", name.c_str(), message->GetLineNumber(context).FromMaybe(0),
               exception.c_str());
  v8::Local<v8::String> source;
  if (message->GetSourceLine(context).ToLocal(&source))
    std::fprintf(stderr, "%s\n", text_of(isolate, source).c_str());
  const int start = message->GetStartColumn(context).FromMaybe(0);
  const int end = message->GetEndColumn(context).FromMaybe(0);
  // Start 4 and end 9 give four blanks and five carets. The lower limit of 0 matters because a
  // negative count cast to size_t would ask for an enormous string.
  std::fprintf(stderr, "%s%s\n", std::string(static_cast<size_t>(std::max(start, 0)), ' ').c_str(),
               std::string(static_cast<size_t>(std::max(end - start, 0)), '^').c_str());
  v8::Local<v8::Value> stack;
  if (caught.StackTrace(context).ToLocal(&stack) && stack->IsString()) {
    const std::string trace = text_of(isolate, stack);
    if (!trace.empty()) std::fprintf(stderr, "%s\n", trace.c_str());
  }
  std::fflush(stderr);
}

// The stop of the script material: message (already printed, or printed
// here when print is set) and its record in the error file, exit code 1.
[[noreturn]] void stop(const std::string& message, bool print = false) {
  if (print) {
    if (progress_display == 1) clear_progress_line();
    std::printf("\n%s\n", message.c_str());
  }
  // Both streams are flushed before the exit, so that the text explaining the stop is out by then.
  std::fflush(stdout);
  std::fflush(stderr);
  append_run_time_error_record(message);
  exit_program(1);
}

// A call the watchdog ended: why, for the script and the function.
[[noreturn]] void stop_watched(int32_t reason, const char* function) {
  // Reason 2 is the signal; the other reason a caller can pass, 1, is the time bound, whose
  // message quotes the limit in force, such as 600.
  const std::string where = "the script " + script_path + " (" + function + ")";
  if (reason == 2) stop("Terminate signal received: the run ends in " + where, true);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", script_seconds());
  stop("Error: " + where + " did not return within " + seconds +
           " s (KESTOVA_SCRIPT_SECONDS): an endless loop?",
       true);
}

void make_engine() {
  // V8 can be initialised once per process, so a material created after a destroy reuses the
  // engine and needs just a new context.
  if (engine != nullptr) return;
  engine = new ScriptEngine;
  engine->platform = v8::platform::NewDefaultPlatform();
  // The order is fixed by V8: the platform first, then the engine, then an isolate.
  v8::V8::InitializePlatform(engine->platform.get());
  v8::V8::Initialize();
  engine->allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator = engine->allocator.get();
  engine->isolate = v8::Isolate::New(params);
  // Left entered on purpose of the later calls, which open handle and context scopes but do not
  // enter the isolate themselves.
  engine->isolate->Enter();
  // The loop locks the watchdog's mutex as its first act, so the object must exist before the
  // thread starts. The thread is detached and ends with the process.
  watchdog = new Watchdog;
  std::thread(watchdog_loop).detach();
}

// The native functions are placed on the template of the global object, so they exist before the
// first line of the script runs. Returns false when V8 cannot make the context.
bool make_context() {
  v8::Isolate* isolate = engine->isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::ObjectTemplate> global = v8::ObjectTemplate::New(isolate);
  const std::pair<const char*, v8::FunctionCallback> natives[] = {
      {"_get_array_value", get_array_value},
      {"_get_array_values", get_array_values},
      {"_set_array_value_int", set_array_value_int},
      {"_set_array_value_double", set_array_value_double},
      {"_set_array_values_double", set_array_values_double},
      {"_curve_u2i", curve_u2i},
      {"_load_curve", load_curve},
      {"_damage", damage},
      {"_print", print},
  };
  for (const auto& [name, callback] : natives)
    global->Set(v8_text(isolate, name), v8::FunctionTemplate::New(isolate, callback));
  v8::Local<v8::Context> context = v8::Context::New(isolate, nullptr, global);
  if (context.IsEmpty()) return false;
  // Keeps the context beyond this function's handle scope, and lets go of a former one if there
  // was one.
  engine->context.Reset(isolate, context);
  return true;
}

bool load_script(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::printf("%70s\r", "");
    std::fflush(stdout);
    std::fprintf(stderr, " Error reading javascript file: '%s'\n", path.c_str());
    std::fprintf(stderr, " Please define the correct path to the script file.\n");
    std::fflush(stderr);
    stop("Error reading javascript file: '" + path + "'");
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  // The text ends at its first zero byte; without one, find returns npos and the whole file is
  // kept.
  script = script.substr(0, script.find('\0'));
  v8::Isolate* isolate = engine->isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = engine->context.Get(isolate);
  v8::Context::Scope context_scope(context);
  v8::TryCatch caught(isolate);
  // A line break before the script and one after it: a last line that is a
  // comment must not swallow the start of the prelude. The origin counts
  // the script's own lines from 1.
  const std::string source = "\n" + script + "\n" + script_material_prelude;
  // The line offset of -1 makes up for the added line break: the empty first line counts as 0 and
  // the script's own first line as 1.
  v8::ScriptOrigin origin(isolate, v8_text(isolate, path), -1);
  v8::Local<v8::Script> compiled;
  v8::Local<v8::Value> result;
  const WatchedCall watch;
  // Script and prelude are compiled as one source and run once; this run defines the global
  // functions that call_script later looks up by name.
  if (!v8::Script::Compile(context, v8_text(isolate, source), &origin).ToLocal(&compiled) ||
      !compiled->Run(context).ToLocal(&result)) {
    // The watchdog is asked first, because a terminated execution leaves no ordinary exception to
    // report.
    if (watch.stopped() != 0) stop_watched(watch.stopped(), "its top level");
    if (progress_display == 1) clear_progress_line();
    report_exception(isolate, caught);
    return false;
  }
  return true;
}

// Calls the global script function with the numbers; on success hands the
// result to use. A missing or throwing function: with stop_on_failure the
// exception is reported and the run ends, otherwise "\nError: <text>" is
// printed and false returned.
template <class Use>
bool call_script(const char* name, std::initializer_list<double> numbers, bool stop_on_failure, Use use) {
  v8::Isolate* isolate = engine->isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = engine->context.Get(isolate);
  v8::Context::Scope context_scope(context);
  v8::TryCatch caught(isolate);
  std::vector<v8::Local<v8::Value>> arguments;
  for (const double x : numbers) arguments.push_back(v8::Number::New(isolate, x));
  v8::Local<v8::Value> function;
  v8::Local<v8::Value> result;
  // The function is looked up on the global object at each call. A function declaration or a var
  // is found there, but a name bound with let or const at the top level is not a property of that
  // object.
  bool ok = context->Global()->Get(context, v8_text(isolate, name)).ToLocal(&function);
  if (ok && !function->IsFunction()) {
    // Thrown from here so that the TryCatch above holds it, and a missing function takes the same
    // path as one that throws.
    isolate->ThrowException(v8::Exception::TypeError(v8_text(isolate, std::string(name) + " is not a function")));
    ok = false;
  }
  const WatchedCall watch;
  ok = ok && function.As<v8::Function>()
                 ->Call(context, context->Global(), static_cast<int>(arguments.size()), arguments.data())
                 .ToLocal(&result);
  if (!ok) {
    // Comes before the choice of stop_on_failure: a call cut short by the watchdog ends the run
    // even for a getter.
    if (watch.stopped() != 0) stop_watched(watch.stopped(), name);
    if (stop_on_failure) {
      if (progress_display == 1) clear_progress_line();
      const std::string message = "Error: " + text_of(isolate, caught.Exception());
      std::printf("\n%s\n", message.c_str());
      report_exception(isolate, caught);
      stop(message + " (the script " + script_path + ", " + name + ")");
    }
    std::printf("\nError: %s\n", text_of(isolate, caught.Exception()).c_str());
    std::fflush(stdout);
    return false;
  }
  // The result is a Local of this function's handle scope, so use must copy out what it needs and
  // not keep the handle.
  use(isolate, result);
  return true;
}

// A result read as a decimal integer: leading blanks, a sign and the digits
// that follow ("4.7" gives 4, true 0).
int32_t leading_integer(const std::string& text) {
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Returns 0 when the call fails. The result goes through its text form, so the string "12 layers"
// gives 12 just as the number 12 does.
int32_t call_int(const char* name) {
  int32_t value = 0;
  call_script(name, {}, false, [&](v8::Isolate* isolate, v8::Local<v8::Value> result) {
    value = leading_integer(text_of(isolate, result));
  });
  return value;
}

// A failed call leaves the fixed text in place, which is not empty. A function that returns
// nothing gives the text "undefined".
std::string call_string(const char* name, std::initializer_list<double> numbers) {
  std::string value = "Couldn't extract string";
  call_script(name, numbers, false, [&](v8::Isolate* isolate, v8::Local<v8::Value> result) {
    value = text_of(isolate, result);
  });
  return value;
}

// Comes back only if the function succeeded; its return value is ignored.
void call_required(const char* name, std::initializer_list<double> numbers) {
  call_script(name, numbers, true, [](v8::Isolate*, v8::Local<v8::Value>) {});
}

// Sets the order of the array types the script addresses by number. For 100 elements of 8 points
// there are 100 flags, 800 points, 4800 stress values and 7200 values of fmat; with 4 history
// variables a point, 3200 history values. The product is formed in 64 bits.
void share(const ScriptGroupArrays& a, int32_t n_elements, int32_t n_points) {
  const int64_t points = static_cast<int64_t>(n_elements) * n_points;
  shared.fail = a.fail;
  shared.length[0] = n_elements;
  double* const reals[8] = {nullptr, a.strain, a.dstrain, a.stress, a.fmat, a.umat, a.history, a.parameters};
  const int64_t lengths[8] = {0, 6 * points, 6 * points, 6 * points, 9 * points, 6 * points,
                              points * a.history_count, 100};
  for (int t = 1; t < 8; ++t) {
    shared.reals[t] = reals[t];
    shared.length[t] = reals[t] != nullptr ? lengths[t] : 0;
  }
  // The strain rates exist once an elastic update has filled them.
  shared.reals[8] = material->strain_rate.empty() ? nullptr : material->strain_rate.data();
  // The vector may still have the size of a larger earlier group, so the length is limited to the
  // points of this one.
  shared.length[8] = std::min<int64_t>(static_cast<int64_t>(material->strain_rate.size()), points);
}

// Drops the pointers once the call is over, so that a later access raises an exception and does
// not reach arrays of a former group.
void unshare() { shared = SharedArrays{}; }

// The elastic trial step with G (parameter 43) and K (parameter 44) on
// every point of the group, and the points' deviatoric strain rates.
void elastic_trial(const ScriptGroupArrays& a, double dt, int64_t points) {
  const double g = a.parameters[42], k = a.parameters[43];
  for (int64_t p = 0; p < points; ++p) {
    const double* d = a.dstrain + 6 * p;
    double* s = a.stress + 6 * p;
    const double trace = d[0] + d[1] + d[2];
    const double m = trace / 3.0;
    // Adds the deviatoric part 2G(d - m) and the pressure part K * trace. An increment of (0.003,
    // 0, 0) has trace 0.003 and m 0.001: the first stress gains 0.004 G + 0.003 K, the other two
    // -0.002 G + 0.003 K.
    for (int i = 0; i < 3; ++i) s[i] += 2.0 * g * (d[i] - m) + k * trace;
    // The shear increments are engineering strains, so half of each enters as the tensor
    // component.
    for (int i = 3; i < 6; ++i) s[i] += 2.0 * g * (0.5 * d[i]);
    // Two thirds of the squared deviator, with the shears counted twice for the symmetric tensor.
    // The increment (0.002, -0.001, -0.001) gives q = 4e-6, so a strain of 0.002, and with dt =
    // 1e-6 a rate of 2000. dt must not be zero.
    const double q = 2.0 / 3.0 *
                     ((d[0] - m) * (d[0] - m) + (d[1] - m) * (d[1] - m) + (d[2] - m) * (d[2] - m) +
                      2.0 * ((0.5 * d[3]) * (0.5 * d[3]) + (0.5 * d[4]) * (0.5 * d[4]) +
                             (0.5 * d[5]) * (0.5 * d[5])));
    material->strain_rate[static_cast<size_t>(p)] = std::sqrt(q) / dt;
  }
}

}  // namespace

bool script_engine_available() { return true; }

bool script_material_exists() { return material != nullptr; }

void script_material_create(const std::string& path) {
  // A second call while a material exists changes nothing, whatever path it names.
  if (material) return;
  script_path = path;
  make_engine();
  if (!make_context()) {
    std::fprintf(stderr, "Error creating context\n");
    std::fflush(stderr);
    stop("Error creating the script material's context");
  }
  if (!load_script(path)) stop("Error: the script " + path + " does not compile or run");
  material = std::make_unique<ScriptMaterial>();
  // Kept absolute: a restart may run in another folder.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  script_material_path = error ? path : absolute.string();
  // Runs before the getters, so they can answer from what the script sets up here.
  call_required("mat_user_create", {});
  material->name = call_string("mat_user_get_material_name", {});
  material->history_count = call_int("mat_user_get_num_hist");
  // Needs an answer that reads as 1. The boolean true has the text "true", reads as 0 and leaves
  // the elastic update off.
  material->elastic_update = call_int("mat_user_get_elastic_update") == 1;
  for (int32_t i = 0; i < material->history_count; ++i) {
    const std::string name = call_string("mat_user_get_history_name", {static_cast<double>(i)});
    // An empty string is how a script leaves a variable unnamed.
    if (name.empty()) continue;
    // The limit applies to names and not to the count: a script may have more history variables as
    // long as the later ones return empty names.
    if (i >= user_material_slot_values) {
      if (progress_display == 1) clear_progress_line();
      std::printf(" Error: the script %s names history variable %d (\"%s\"); at most the first %d can have names\n",
                  path.c_str(), i + 1, name.c_str(), user_material_slot_values);
      stop("Error: the script " + path + " names history variable " + std::to_string(i + 1) +
           "; at most the first " + std::to_string(user_material_slot_values) + " can have names");
    }
    material->named_history.emplace_back(i, name);
  }
}

void script_material_init(const ScriptGroupArrays& arrays, double dt, int32_t n_elements,
                          int32_t n_points) {
  if (!material) return;
  share(arrays, n_elements, n_points);
  // A failing init function ends the run inside this call, so the arrays need no release on that
  // path.
  call_required("mat_user_init", {static_cast<double>(n_elements), static_cast<double>(n_points), dt});
  unshare();
}

void script_material_run(const ScriptGroupArrays& arrays, double dt, int32_t n_elements,
                         int32_t n_points) {
  if (!material) return;
  const int64_t points = static_cast<int64_t>(n_elements) * n_points;
  // The trial step and the resize come before share: the script then finds the trial stresses and
  // rates in place, and a resize can move the vector whose address share takes.
  if (material->elastic_update) {
    if (static_cast<int64_t>(material->strain_rate.size()) < points)
      material->strain_rate.resize(static_cast<size_t>(points));
    elastic_trial(arrays, dt, points);
  }
  share(arrays, n_elements, n_points);
  call_required("mat_user_run", {static_cast<double>(n_elements), static_cast<double>(n_points), dt});
  unshare();
}

void register_script_material_variables() {
  if (!material) return;
  // The script material occupies the last user slot, counted from 1 in the naming call below and
  // from 0 in this array.
  mat_user_history_count[user_material_slots - 1] = material->history_count;
  for (const auto& [index, name] : material->named_history) {
    char field[40];
    // The name goes out as 40 characters padded with blanks and without a terminating zero:
    // "damage" is followed by 34 blanks, and a longer name is cut.
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), sizeof field));
    const int32_t slot = user_material_slots, value = index + 1;
    MAT_USER_SET_NAME(&slot, &value, field);
  }
}

void script_material_destroy() {
  if (!material) return;
  {
    v8::HandleScope scope(engine->isolate);
    // Releases the context but keeps the isolate and the watchdog thread, which a later create
    // uses again.
    engine->context.Reset();
  }
  material.reset();
}
#endif
