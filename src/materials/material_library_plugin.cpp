/*
 * Finds a native material library through settings files, loads it and passes material requests to
 * it. One file-level record holds the handle and the entry points: loading fills it, requests read
 * it and unloading clears it. At start-up the library is loaded and, on status 0,
 * matlib_material_text becomes the source of deck text; each request then goes through
 * matlib_run_command to the library's command entry. Load, requests and unload share the record
 * without a lock, so they must not overlap.
 */
#include "materials/material_library_plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace {

using StatusEntry = void (*)(int32_t*);
using CommandEntry = void (*)(char*, int32_t, int32_t*, int32_t*, char*, int32_t*, int32_t*,
                              int32_t*);

// A non-null handle means loaded; the entry pointers are valid only while that handle stays open.
struct MaterialLibraryPlugin {
  void* handle = nullptr;
  StatusEntry initialize = nullptr;
  StatusEntry uninitialize = nullptr;
  CommandEntry command = nullptr;
  // Its presence still counts: without this entry matlib_load answers 10 and does not initialise.
  void* unit_system = nullptr;  // bound, never called
};

MaterialLibraryPlugin plugin;

constexpr const char* library_file = "libkesmat.so";

struct Place {
  bool machine;          // the machine's settings file, else the user's
  const char* key;       // the section
  const char* value;     // the entry
  const char* library;   // below the value's folder
  const char* folder;
};

// The order is the precedence, as the search stops at the first hit. Section names are compared
// with case, so spellings that differ only in capitals are different sections.
constexpr Place places[5] = {
    {true, "Software\\WOW6432Node\\KESTOVA Osna\\Solver", "InstallDir", "/gui/", "/gui"},
    {true, "Software\\KESTOVA Osna\\Solver", "InstallDir", "/gui/", "/gui"},
    {false, "Software\\KESTOVA Osna\\Solver", "InstallDir", "/gui/", "/gui"},
    {false, "Software\\Kestova Osna\\SolverGUI", "applicationDirPath", "/", ""},
    {false, "Software\\Kestova Osna\\PostProcessor", "InstallDir", "/", ""},
};

// A variable that is set wins over the built-in path. Without HOME the user's path is empty, the
// file does not open and the user's places are skipped.
std::string settings_file(bool machine) {
  if (const char* path = std::getenv(machine ? "KESTOVA_MACHINE_SETTINGS" : "KESTOVA_USER_SETTINGS"))
    return path;
  if (machine) return "/etc/kestova/registry.ini";
  const char* home = std::getenv("HOME");
  return home == nullptr ? std::string() : std::string(home) + "/.config/kestova/registry.ini";
}

// The result points into the caller's text, which must outlive it. The carriage return of a CRLF
// line end is dropped here, since getline removes only the newline.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The text value of the entry in the section of the settings file; none
// when the file, section or entry is missing or the value is not text.
std::optional<std::string> settings_text(const std::string& file, std::string_view key,
                                         std::string_view name) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text.front() == '[') {
      // A header without its closing bracket still ends the section before it.
      in_section = text.back() == ']' && text.substr(1, text.size() - 2) == key;
      continue;
    }
    if (!in_section) continue;
    // Only the first equals sign splits the line, so a value may contain more of them.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || trimmed(text.substr(0, equals)) != name) continue;
    std::string_view value = trimmed(text.substr(equals + 1));
    // Typed values of the registry's export form are not text values.
    if (value.starts_with("dword:") || value.starts_with("hex")) return std::nullopt;
    // Quotes come off after the type test, so a quoted "dword:1" still counts as text. Backslashes
    // are kept as written, with no escapes decoded.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // The first matching entry decides; later duplicates are not read.
    return std::string(value);
  }
  return std::nullopt;
}

// The first place whose library file exists: its path and working folder.
bool find_plugin(std::string& library, std::string& folder) {
  for (const Place& place : places) {
    const std::optional<std::string> value = settings_text(settings_file(place.machine), place.key, place.value);
    // A value of more than 260 bytes does not fit the value's buffer.
    if (!value || value->size() >= static_cast<size_t>(matlib_name_bytes)) continue;
    const std::string path = *value + place.library + library_file;
    std::error_code error;
    // The full path has the same limit as the value. "/gui/" and the file name add 17 bytes, so a
    // value of 242 bytes passes (259) and one of 243 does not (260). With the error argument a
    // failed lookup skips the place instead of throwing.
    if (path.size() >= static_cast<size_t>(matlib_name_bytes) ||
        !std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error))
      continue;
    library = path;
    folder = *value + place.folder;
    if (folder.empty()) folder = "/";
    return true;
  }
  return false;
}

}  // namespace

void matlib_load(int32_t& status) {
  // Stays 1, a critical error, if the library's initialise entry never writes a status.
  status = 1;
  if (plugin.handle != nullptr) {
    status = 11;
    return;
  }
  std::string library, folder;
  if (!find_plugin(library, folder)) {
    status = 9;
    return;
  }
  // The plug-in loads from its own folder, where it may find what it needs;
  // the working folder is the run's again before anything else happens.
  std::error_code error;
  // The working folder belongs to the whole process, so it must be put back on both the failed and
  // the successful path.
  const std::filesystem::path remembered = std::filesystem::current_path(error);
  std::filesystem::current_path(folder, error);
  // RTLD_NOW makes unresolved functions fail here, as status 9, rather than at a later call;
  // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded afterwards.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::filesystem::current_path(remembered, error);
    status = 9;
    return;
  }
  // Stored before the entries are checked, so after status 10 matlib_unload can still release the
  // library, and another load answers 11.
  plugin.handle = handle;
  plugin.initialize = reinterpret_cast<StatusEntry>(dlsym(handle, "matlib_initialize"));
  plugin.uninitialize = reinterpret_cast<StatusEntry>(dlsym(handle, "matlib_uninitialize"));
  plugin.command = reinterpret_cast<CommandEntry>(dlsym(handle, "matlib_command"));
  plugin.unit_system = dlsym(handle, "matlib_get_unit_system");
  std::filesystem::current_path(remembered, error);
  if (plugin.initialize != nullptr && plugin.uninitialize != nullptr && plugin.command != nullptr &&
      plugin.unit_system != nullptr) {
    plugin.initialize(&status);
  } else {
    status = 10;
  }
}

void matlib_unload(int32_t& status) {
  status = 1;
  // Must come before dlclose, which may unmap the code this pointer refers to.
  if (plugin.uninitialize != nullptr) plugin.uninitialize(&status);
  if (plugin.handle != nullptr) {
    dlclose(plugin.handle);
    // Clears the entry pointers along with the handle, so later requests answer 1, a second unload
    // answers 11 and a new load is possible.
    plugin = MaterialLibraryPlugin{};
  } else {
    status = 11;
  }
}

void matlib_run_command(const char* name, int32_t name_length, int32_t material_id,
                        int32_t& id_block_start, int32_t& buffer_size, char* buffer,
                        int32_t& flag, int32_t& unit_code, int32_t& status) {
  if (plugin.command == nullptr) {
    status = 1;
    return;
  }
  char field[matlib_name_bytes] = {};
  // The last byte stays zero to end the name: 300 bytes are cut to 259, and a negative length
  // gives an empty name.
  const int32_t length = std::clamp(name_length, 0, matlib_name_bytes - 1);
  std::memcpy(field, name, static_cast<size_t>(length));
  // Kept because the call overwrites buffer_size with the length of the text.
  const int32_t capacity = buffer_size;
  plugin.command(field, material_id, &id_block_start, &buffer_size, buffer, &flag, &unit_code,
                 &status);
  // A length outside the buffer would be read past its end.
  if (status == 0 && (buffer_size < 0 || buffer_size > capacity)) status = 5;
}

std::string matlib_status_text(int32_t status) {
  switch (status) {
    case 0: return "Success";
    case 1: return "Critical error";
    case 2: return "Usage error";
    case 3: return "Database error";
    case 4: return "Material not found";
    case 5: return "Buffer is too small";
    case 6: return "Unit system not found";
    case 7: return "Invalid material command";
    case 9: return "DLL not found";
    case 10: return "Material library is not available";
    case 11: return "Invalid operation";
    case 12: return "Load failed";
    default: return "Unknown MATLIB status " + std::to_string(status);
  }
}

MaterialText matlib_material_text(std::string_view name, int32_t material_id, int32_t id_offset) {
  std::vector<char> buffer(static_cast<size_t>(matlib_text_bytes), '\0');
  // size goes in as the capacity and comes back as the text length. A status the library leaves
  // untouched counts as failure.
  int32_t id_block = id_offset, size = matlib_text_bytes, flag = 0, unit = 1, status = 1;
  matlib_run_command(name.data(), static_cast<int32_t>(name.size()), material_id, id_block, size,
                     buffer.data(), flag, unit, status);
  MaterialText answer;
  answer.status = status;
  if (status != 0) {
    answer.message = matlib_status_text(status);
    return answer;
  }
  // Status 0 guarantees that size lies within the buffer; the text needs no closing zero.
  answer.text.assign(buffer.data(), static_cast<size_t>(size));
  answer.hidden = flag;
  answer.unit_index = unit;
  return answer;
}

void load_material_library() {
  matlib_load_status = 1;
  matlib_load(matlib_load_status);
  // On failure the source is left as it was, and the reason stays in matlib_load_status.
  if (matlib_load_status == 0) material_sources.library = matlib_material_text;
}
