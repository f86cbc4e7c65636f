// Tie and interface sections of the state deck and its two side decks:
// node-to-face ties of *MERGE, refinement-interface faces, the bolt deck
// (pre-stressed bolt pairs re-created as merges between seed-node
// geometries) and the rebar deck (intact trusses and their end nodes at
// their current positions).
#pragma once

#include <cstdint>
#include <vector>

class DeckFile;

// Pre-stressed bolt pairs of the model (ten integers each in ip_bolt_idata).
// Set by the pre-stressed bolt set-up (0 without bolts).
inline int32_t prestressed_bolt_pair_count = 0;
// The first generated geometry ID of the bolt deck; pair i uses
// bolt_geometry_base + 2(i - 1) and the ID after it.
inline constexpr int32_t bolt_geometry_base = 10001;

// The node a state deck names for a node: its split group's representative
// when it has one (only with split groups), otherwise the node itself.
int32_t split_representative(int32_t node);

// *MERGE_NODE_TO_FACE: every tie still in force whose node and four face
// nodes (split representatives) are marked.
void write_merge_node_to_face(DeckFile& deck, const std::vector<int32_t>& marks);
// *REFINE_INTERFACE: the corner nodes of every flagged exterior face.
void write_refine_interface(DeckFile& deck);
// The whole bolt deck: nine lines per pair, then "*END".
void write_bolt_deck(DeckFile& deck);
// The whole rebar deck.
void write_rebar_deck(DeckFile& deck);
