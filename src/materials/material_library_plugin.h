// The material library plug-in: a native library ("libkesmat.so") that
// supplies ready material definitions by name. It is found through five
// settings places, loaded at start-up, asked for the deck text of each
// *MAT_LIBRARY command by deck pass 1 and released at the end of the run.
// Every operation reports an integer status, 0 for success (the texts of
// matlib_status_text).
//
// The five places, tried in this order, are sections of two settings files
// (the platform's stand-in for the registry keys of the product): places 1
// and 2 in the machine's file, 3 to 5 in the user's.
//   1 [Software\WOW6432Node\KESTOVA Osna\Solver]  InstallDir          <dir>/gui/libkesmat.so
//   2 [Software\KESTOVA Osna\Solver]              InstallDir          <dir>/gui/libkesmat.so
//   3 [Software\KESTOVA Osna\Solver]              InstallDir          <dir>/gui/libkesmat.so
//   4 [Software\Kestova Osna\SolverGUI]           applicationDirPath  <dir>/libkesmat.so
//   5 [Software\Kestova Osna\PostProcessor]       InstallDir          <dir>/libkesmat.so
// The machine's file is /etc/kestova/registry.ini, the user's
// ~/.config/kestova/registry.ini; KESTOVA_MACHINE_SETTINGS and
// KESTOVA_USER_SETTINGS name others. A place counts when its value is text
// (not "dword:..." or "hex...") of at most 260 bytes and names a folder
// holding the library file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/material_objects.h"

inline constexpr int32_t matlib_name_bytes = 260;
inline constexpr int32_t matlib_text_bytes = 100000;

// Finds, loads and initialises the plug-in: status 11 when one is loaded
// already, 9 when none is found or it does not load (the working folder is
// restored), 10 when one of its four entries is missing (it stays loaded),
// otherwise the status of its "matlib_initialize".
void matlib_load(int32_t& status);

// Uninitialises and releases the plug-in (status 11 when none is loaded).
void matlib_unload(int32_t& status);

// One material request: the name (name_length bytes of it, passed in a
// zero-filled 260-byte field), the material ID, the ID block start, the
// buffer of buffer_size bytes (on return buffer_size is the length of the
// text), the flag and the unit code. Status 1 when the plug-in has no
// command entry; status 5 when the length it returns lies outside 0 to the
// buffer's size.
void matlib_run_command(const char* name, int32_t name_length, int32_t material_id,
                        int32_t& id_block_start, int32_t& buffer_size, char* buffer,
                        int32_t& flag, int32_t& unit_code, int32_t& status);

// The text of a status code ("Unknown MATLIB status N" for a code without
// one).
std::string matlib_status_text(int32_t status);

// The answer to one *MAT_LIBRARY command (a material source of deck pass 1).
MaterialText matlib_material_text(std::string_view name, int32_t material_id, int32_t id_offset);

// Loads the plug-in at start-up: matlib_load_status and, when it loaded,
// the library source of deck pass 1.
void load_material_library();
