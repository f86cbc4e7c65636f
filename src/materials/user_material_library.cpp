/*
 * Connects the run to a shared library of user materials. The path goes to dlopen, and the handle
 * is kept in one file-local record that later name look-ups and the slot set-up both consult.
 * Loading therefore has to come before either of them: without the record a look-up ends the run,
 * while the set-up falls back on built-in declarations. The set-up lets the library or the
 * defaults fill the global slot tables, checks them slot by slot and copies them into the history
 * tables indexed by material type.
 */
#include "materials/user_material_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "materials/script_material.h"
#include "materials/yield_functions.h"
#include "database/history_tables.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

// Names and addresses of the routines of one kind looked up so far, in the
// order of first look-up; a name the library lacks is kept with a null
// address.
using EntryCache = std::vector<std::pair<std::string, void*>>;

struct MatUserLibrary {
  void* module = nullptr;
  // Kept as the user gave it, without the "./" put in front for dlopen, so messages show the
  // familiar name.
  std::string path;
  EntryCache init_cache, update_cache, state_cache;
};

// Null until a load succeeds; this is the test for whether a library is in use.
std::unique_ptr<MatUserLibrary> library;

// Dereferences library, so the caller must have checked it; resolve does.
void* find_entry(EntryCache& cache, const char* name) {
  // Compares the text, not the pointer, so equal names from different callers share one entry.
  for (const auto& [cached, address] : cache)
    if (cached == name) return address;
  void* address = dlsym(library->module, name);
  cache.emplace_back(name, address);
  return address;
}

// A stop starts on a line of its own, not behind the progress display.
void leave_progress_line() {
  if (progress_display == 1) clear_progress_line();
  // Flushing stdout first keeps earlier output ahead of a message that then goes to stderr.
  std::fflush(stdout);
}

// The stop of a user material: its line on the screen (stderr), its
// record in the error file, exit code 1.
[[noreturn]] void stop_user_material(const std::string& message) {
  leave_progress_line();
  std::fprintf(stderr, " %s\n", message.c_str());
  std::fflush(stderr);
  // Has to precede exit_program, after which nothing more is written.
  append_run_time_error_record(message);
  exit_program(1);
}

// The cache is chosen by a pointer to member, which needs no object yet; it is applied only after
// the null test, so callers may come here with no library loaded.
void* resolve(EntryCache MatUserLibrary::*cache, const char* name) {
  if (!library)
    stop_user_material("Error, couldn't find user material file: a native user material (*MAT_USER_1 to 9) "
                       "needs its library, named with dll= on the command line (a restart needs dll= again)");
  void* address = find_entry((*library).*cache, name);
  if (address == nullptr)
    stop_user_material("Error, couldn't find subroutine: " + std::string(name) + " in " + library->path);
  return address;
}

constexpr const char* init_names[9] = {"init_mat_user_1", "init_mat_user_2", "init_mat_user_3",
                                       "init_mat_user_4", "init_mat_user_5", "init_mat_user_6",
                                       "init_mat_user_7", "init_mat_user_8", "init_mat_user_9"};
constexpr const char* update_names[9] = {"mat_user_1", "mat_user_2", "mat_user_3",
                                         "mat_user_4", "mat_user_5", "mat_user_6",
                                         "mat_user_7", "mat_user_8", "mat_user_9"};

// Who declared the slot tables, for the set-up's stops.
std::string declarer() {
  return library ? "library " + library->path : std::string("the built-in user-material defaults");
}

[[noreturn]] void stop_declaration(int32_t slot, const std::string& what) {
  leave_progress_line();
  // The material type is 9 plus the slot, so slot 3 is reported as material type 12.
  const std::string message = "Error: user-material slot " + std::to_string(slot) + " (material type " +
                              std::to_string(9 + slot) + ") of " + declarer() + ": " + what;
  std::printf(" %s\n", message.c_str());
  std::fflush(stdout);
  append_run_time_error_record(message);
  exit_program(1);
}

// Every declared count and position must describe values that exist: the
// stress update, the material report and the result database index the
// points' history and the parameter block with them.
void check_slot(int32_t s) {
  // Slot tables count from 0 and the his_ tables go by material type: slot 1 is index 0 here but
  // entry 10 there.
  const int32_t i = s - 1;
  const int32_t count = mat_user_history_count[i];
  if (count < 0) stop_declaration(s, "negative history count " + std::to_string(count));
  const int32_t direction = mat_user_direction_position[i];
  // Zero passes as no direction. Otherwise nine values run from direction to direction + 8: with a
  // count of 12, position 4 just fits (4 + 8 = 12) and position 5 stops the run.
  if (direction < 0 || (direction > 0 && direction + 8 > count))
    stop_declaration(s, "material-direction position " + std::to_string(direction) +
                            " leaves no room for nine values in a history count of " +
                            std::to_string(count));
  // Read from the history table itself, because MAT_USER_SET_DAMAGE writes the position there and
  // not into a slot table.
  const int32_t damage = his_pos_damage[9 + s];
  if (damage < 0 || damage > count)
    stop_declaration(s, "damage position " + std::to_string(damage) + " past the history count " +
                            std::to_string(count));
  // MAT_USER_SET_DAMAGE stores a positive flag negated, so flag 100 arrives as -100 and passes,
  // while 101 stops. Positive settings have no limit here.
  const int32_t failure = user_mat_failure_setting[i];
  if (failure < -100)
    stop_declaration(s, "failure setting " + std::to_string(failure) +
                            " names a material parameter past 100");
  for (int32_t v = 1; v <= user_material_slot_values; ++v) {
    // Zero is accepted, so entries left at zero do not stop the set-up.
    const int32_t position = user_mat_curve_positions[user_slot_index(s, v)];
    if (position < 0 || position > 100)
      stop_declaration(s, "curve position " + std::to_string(position) +
                              " is not a material parameter (1 to 100)");
    if (mat_user_name_flags[user_slot_index(s, v)] == 1 && v > count)
      stop_declaration(s, "history value " + std::to_string(v) + " has a name but the count is " +
                              std::to_string(count));
  }
}

// The name may have at most 40 characters, since it is copied whole into the field. The blanks
// behind it replace the closing NUL and are trimmed again by MAT_USER_SET_NAME.
void set_name(int32_t slot, int32_t value, const char* name) {
  char field[40];
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, name, std::strlen(name));
  MAT_USER_SET_NAME(&slot, &value, field);
}

void set_damage(int32_t slot, int32_t position, int32_t value, int32_t flag) {
  MAT_USER_SET_DAMAGE(&slot, &position, &value, &flag);
}

}  // namespace

void load_mat_user_dll(const std::string& path) {
  // dlopen searches the library folders for a name without "/"; the user
  // means the file in the working folder.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW binds the library's undefined functions at once, so one that cannot be found fails
  // here and not in the middle of a run. RTLD_LOCAL keeps its symbols out of the look-ups of other
  // libraries; dlsym on the handle still finds them.
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // Fetched before any other loader call, which could replace the message; it may be null, hence
    // the tests below.
    const char* reason = dlerror();
    std::printf(" Error loading %s\n", path.c_str());
    if (reason != nullptr) std::printf(" %s\n", reason);
    std::fflush(stdout);
    append_run_time_error_record("Error loading " + path + (reason != nullptr ? ": " + std::string(reason) : ""));
    exit_program(1);
  }
  // Created only after dlopen has succeeded, with empty caches, so the cached addresses belong to
  // this module.
  library = std::make_unique<MatUserLibrary>();
  library->module = module;
  library->path = path;
}

MatUserInit mat_user_init_entry(const char* name) {
  return reinterpret_cast<MatUserInit>(resolve(&MatUserLibrary::init_cache, name));
}

// dlsym matches the name alone. The cast checks nothing, so the library's routine must have
// exactly the argument list of MatUserUpdate.
MatUserUpdate mat_user_update_entry(const char* name) {
  return reinterpret_cast<MatUserUpdate>(resolve(&MatUserLibrary::update_cache, name));
}

MatUserStateVariables mat_user_state_entry(const char* name) {
  return reinterpret_cast<MatUserStateVariables>(resolve(&MatUserLibrary::state_cache, name));
}

// The slot must be 1 to 9, the extent of the name table.
const char* mat_user_init_name(int32_t slot) { return init_names[slot - 1]; }
const char* mat_user_update_name(int32_t slot) { return update_names[slot - 1]; }

void call_mat_user_set_state_variables() {
  const MatUserStateVariables declare = mat_user_state_entry("mat_user_set_state_variables");
  // The routine fills the tables in place. Damage positions are not among the arguments; they are
  // declared through MAT_USER_SET_DAMAGE.
  declare(mat_user_history_count, mat_user_direction_position, mat_user_name_flags,
          user_mat_failure_setting, user_mat_curve_positions, mat_user_history_names);
}

void default_mat_user_state_variables() {
  mat_user_history_count[0] = 3;
  set_name(1, 1, "Effective plastic strain");
  set_name(1, 2, "Damage");
  // With flag 0 the value is stored as it is: damage position 2, failure setting 2.
  set_damage(1, 2, 2, 0);
  mat_user_history_count[1] = 3;
  set_name(2, 1, "Eigval 1");
  set_name(2, 2, "Eigval 2");
  set_name(2, 3, "Eigval 3");
  set_damage(2, 0, 0, 0);
}

void declare_user_material_slots() {
  if (library)
    call_mat_user_set_state_variables();
  else
    default_mat_user_state_variables();
  // Must run before the loop, so that the slot entries it registers are checked and copied too.
  register_script_material_variables();
  for (int32_t s = 1; s <= user_material_slots; ++s) {
    check_slot(s);
    // Copied only once the slot has passed its checks; slot 2 fills entry 11.
    his_length[9 + s] = mat_user_history_count[s - 1];
    his_pos_material_direction[9 + s] = mat_user_direction_position[s - 1];
  }
}
