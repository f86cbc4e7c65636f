// Logical expressions: a set algebra over the nodes of parts, part sets and
// geometries, written like "P1-(P2&G3)", evaluated into one flag per node.
//
// Operands are P<id> (the nodes of the part's elements; solid elements that
// have failed are left out), PS<id> (part sets) and G<id> (geometries).
// Operators: "&" keeps the nodes in both operands, "|" those in either; both
// bind tighter than "+" and "-", which select and deselect left to right
// from an empty selection. Two operands with nothing between them select the
// union. Brackets group. Every other token of the text (numbers, node and
// node-set references, names) is ignored.
//
// A part set selects the nodes of its parts (an unknown set is " Empty
// set"); a geometry selects the nodes inside it (an unknown ID is " Invalid
// geometry ID"), both under the logical expression's command.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/command_codes.h"

// Reports of the logical expressions name this command: they share the code
// of *RIGID_BODY_INERTIA, which error reports print as LOGICAL_EXPRESSION.
inline constexpr int32_t command_logical_expression = command_rigid_body_inertia;
// Characters of an expression text.
inline constexpr int32_t logical_expression_width = 80;

// The logical expressions of the model, in input order. No keyword of the
// deck fills this table yet, so a model has none.
struct LogicalExpressionEntry {
  int32_t id = 0;
  std::string text;  // the first 80 characters are read
};
inline std::vector<LogicalExpressionEntry> logical_expression_entries;

// Evaluates the logical expression with user ID id (the first entry with the
// ID) into node_flags (node k at node_flags[k - 1], 1 selected, 0 not; at
// least n_nodes entries), working in segment ip_logical. An unknown ID is
// input message 47 for command_code, the calling command; otherwise the
// error context's entry index becomes the entry's position.
void logical_expression_nodes(int32_t id, std::span<int32_t> node_flags, int32_t command_code);

// Evaluates the expression text (positions 1 to 80) into node_flags (as
// above), with list_store as the room of the node lists that the operands
// and partial results make: the lists alive at one time may hold at most
// list_store.size() node numbers in all (input message 48 beyond that).
void logical_expression_nodes(std::string_view text, std::span<int32_t> node_flags,
                              std::span<int32_t> list_store);
