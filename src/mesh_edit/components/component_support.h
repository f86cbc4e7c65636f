// What the component generators share: the entry being generated, its
// error reports and echo lines, the frame of its coordinate system, and the
// numbering and row writing of one pass (component_generation.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/message_codes.h"

// Command codes under which the generators report their input errors.
inline constexpr int32_t code_component_box = 2001;
inline constexpr int32_t code_component_sphere = 2002;
inline constexpr int32_t code_component_bolt = 2003;
inline constexpr int32_t code_component_pipe = 2004;
inline constexpr int32_t code_component_cylinder = 2005;

// One component entry, copied out of the command records.
struct ComponentEntry {
  int32_t entry = 0;      // position among the component entries
  int32_t type = 0;       // 1 box, 2 sphere, 3 bolt, 4 pipe, 5 cylinder, 6 irregular box
  int32_t transform = 0;  // *TRANSFORM entry applied to every node
  int32_t pass = 1;
  int32_t code = 0;       // command code of the error reports
  bool blank_title = false;
  std::string title;      // trimmed; "-no title-" when blank
  std::array<double, 87> real{};  // reals 1..86 of the record (0 unused)

  // Field f of card c (cards 1-3 hold 7 or 8 reals; cards 4-11 eight).
  double field(int32_t card, int32_t f) const;
  // The field rounded to the nearest integer, halves away from zero.
  int32_t integer(int32_t card, int32_t f) const;
  // Line offset of card c within the entry (the title is line 1).
  int32_t line(int32_t card) const { return card + 1 - (blank_title ? 1 : 0); }
  // Fatal input error at card c, field f; value is printed after the
  // message when given.
  [[noreturn]] void fail(int32_t card, int32_t f, int32_t message) const;
  [[noreturn]] void fail_value(int32_t card, int32_t f, int32_t message, int32_t value) const;
  // The user part ID at card c, field f must name a part (message 1).
  void require_part(int32_t card, int32_t f, bool print_id) const;
  // The mesh the divisions ask for, estimated before anything is built,
  // must fit (db_model_size_refusal): else a fatal error at card c, field f
  // (the largest division) that gives the figures.
  void require_size(int32_t card, int32_t f, double elements, double nodes) const;
};

// Local coordinates x, y, z go to o + x a1 + y a2 + z a3.
struct ComponentFrame {
  double o[3] = {0.0, 0.0, 0.0};
  double a1[3] = {1.0, 0.0, 0.0};
  double a2[3] = {0.0, 1.0, 0.0};
  double a3[3] = {0.0, 0.0, 1.0};
  double length = 0.0;  // the thirteenth real of the system

  void place(const double local[3], double out[3]) const {
    for (int c = 0; c < 3; ++c) out[c] = o[c] + local[0] * a1[c] + local[1] * a2[c] + local[2] * a3[c];
  }
};

// The frame of the coordinate system with the user ID at card 1, field f
// (the global frame for 0). An ID that names no system is message 13; a
// fixed cylindrical system (type 2) is message 151 unless any_type.
ComponentFrame component_frame(const ComponentEntry& entry, int32_t f, bool any_type);

// ---- echo (pass 1 only; the callers test the pass) --------------------------

// "  TITLE", "  Component ID" and "  Component type" lines.
void echo_heading(const ComponentEntry& entry, std::string_view type_name);
void echo_int(std::string_view label, int32_t value);
void echo_real(std::string_view label, double value);
// "  x0" ... "  z0" and "  x1" ... "  z1": two points, one real a line.
void echo_end_points(const double p0[3], const double p1[3]);
void echo_reals(std::string_view label, const double* values, int32_t count);

// ---- numbering and rows of the pass -----------------------------------------

// User node ID of local node number local of the current generator.
int32_t component_node_id(int32_t local);
// Appends the node row of local node number local (pass 2): the point is
// moved by the entry's transformation once, then stored.
void write_component_node(const ComponentEntry& entry, int32_t local, const double point[3]);
// Appends an element row (pass 2) with the next element ID: a hexahedron,
// or a prism (prism true) in collapsed-hexahedron order. nodes are local
// node numbers of the current generator.
void write_component_element(int32_t part, const int32_t nodes[8], bool prism);
// Ends a generator's share: its nodes, hexahedra and prisms join the counts
// of the pass and the next generator numbers its nodes after them.
void finish_component(const ComponentEntry& entry, int64_t nodes, int64_t solids, int64_t prisms);

// Single-precision fraction i / n widened to double.
inline double fraction(int32_t i, int32_t n) {
  return static_cast<double>(static_cast<float>(i) / static_cast<float>(n));
}

// Asks for a truncated-cone record of the entry (pass 1 only).
void request_cone_record(const ComponentEntry& entry, const ComponentFrame& frame, int32_t part_index);

// ---- the generators ---------------------------------------------------------

void component_box(const ComponentEntry& entry);
void component_cylinder(const ComponentEntry& entry);
void component_pipe(const ComponentEntry& entry);
void component_bolt(const ComponentEntry& entry);
void component_sphere(const ComponentEntry& entry);
