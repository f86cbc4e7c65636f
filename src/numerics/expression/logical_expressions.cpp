#include "numerics/expression/logical_expressions.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/setup_counts.h"
#include "numerics/expression/expression_services.h"
#include "numerics/expression/function_slots.h"
#include "numerics/expression/tokenizer.h"
#include "database/element_topology.h"
#include "state/run_control.h"

namespace {

[[noreturn]] void report_fatal(int32_t message_code) {
  input_error(command_logical_expression, -1, -1, -1, message_code, 1);
  exit_program(1);  // not reached: a fatal report ends the run
}

[[noreturn]] void stop_with(const std::string& line) {
  write_screen_lines(std::vector<std::string>{"", "", line}, true);
  exit_program(1);
}

void check_flag_array(std::span<const int32_t> node_flags) {
  if (static_cast<int64_t>(node_flags.size()) < n_nodes) {
    stop_with("Error: node flag array of a logical expression shorter than the number of nodes");
  }
}

// The node lists of one evaluation, kept one after another in the caller's
// room. A released list leaves a gap that the next append closes up when it
// needs the room; the lists alive at one time must fit the room together.
class NodeListStore {
 public:
  explicit NodeListStore(std::span<int32_t> room) : room_(room) {}

  // Stores the nodes as a new list and returns its number (1, 2, ...).
  int32_t append(const std::vector<int32_t>& nodes) {
    const int64_t n = static_cast<int64_t>(nodes.size());
    const int64_t capacity = static_cast<int64_t>(room_.size());
    if (live_ + n > capacity) report_fatal(message_not_enough_memory);
    if (end_ + n > capacity) compact();
    std::copy(nodes.begin(), nodes.end(), room_.begin() + end_);
    lists_.push_back({end_, n, true});
    end_ += n;
    live_ += n;
    return static_cast<int32_t>(lists_.size());
  }

  std::span<const int32_t> nodes(int32_t number) const {
    const Extent& list = lists_[static_cast<size_t>(number - 1)];
    return std::span<const int32_t>(room_).subspan(static_cast<size_t>(list.start),
                                                   static_cast<size_t>(list.length));
  }

  void release(int32_t number) {
    Extent& list = lists_[static_cast<size_t>(number - 1)];
    if (!list.live) return;
    list.live = false;
    live_ -= list.length;
  }

 private:
  struct Extent {
    int64_t start = 0;
    int64_t length = 0;
    bool live = false;
  };

  // Moves the live lists down over the gaps; list numbers stay. Lists lie in
  // the order of their numbers, so each moves towards the start only.
  void compact() {
    int64_t to = 0;
    for (Extent& list : lists_) {
      if (!list.live) continue;
      std::copy(room_.begin() + list.start, room_.begin() + list.start + list.length,
                room_.begin() + to);
      list.start = to;
      to += list.length;
    }
    end_ = to;
  }

  std::span<int32_t> room_;
  std::vector<Extent> lists_;  // list k at entry k - 1
  int64_t end_ = 0;            // first free entry after the last list
  int64_t live_ = 0;           // entries held by live lists
};

// The flagged nodes in increasing node number.
std::vector<int32_t> flagged_nodes(std::span<const int32_t> flags) {
  std::vector<int32_t> nodes;
  for (size_t k = 0; k < flags.size(); ++k) {
    if (flags[k] != 0) nodes.push_back(static_cast<int32_t>(k + 1));
  }
  return nodes;
}

bool takes_part(int32_t code) {
  switch (code) {
    case tok::part:
    case tok::part_set:
    case tok::geometry:
    case tok::plus:
    case tok::minus:
    case tok::op_and:
    case tok::op_or:
    case tok::lparen:
    case tok::rparen:
      return true;
    default:
      return false;
  }
}

// Turns every operand token into a node list (token 12, its list number in
// ival); every token that takes no part is cleared.
void resolve_operands(TokenList& tokens, std::span<int32_t> flags, NodeListStore& store) {
  for (int32_t i = 1; i <= tokens.count; ++i) {
    const int32_t code = tokens.code[i];
    if (!takes_part(code)) {
      tokens.code[i] = 0;
      continue;
    }
    if (code != tok::part && code != tok::part_set && code != tok::geometry) continue;
    const int32_t id = tokens.ival[i];
    if (code == tok::geometry) {
      std::fill(flags.begin(), flags.end(), 0);
      int32_t geometry_id = id;
      if (expression_services.geometry_select_nodes != nullptr)
        expression_services.geometry_select_nodes(geometry_id, flags, command_logical_expression);
      tokens.code[i] = tok::node_list;
      tokens.ival[i] = store.append(flagged_nodes(flags));
      continue;
    }
    std::fill(flags.begin(), flags.end(), 0);
    if (code == tok::part_set) {
      // An unknown part set is " Empty set" under the expression's command.
      std::vector<int32_t> parts(static_cast<size_t>(std::max(n_parts, 1)), 0);
      int32_t count = 0;
      int32_t set_id = id;
      if (expression_services.part_set_parts != nullptr)
        expression_services.part_set_parts(parts, count, set_id, command_logical_expression);
      if (expression_services.mark_part_nodes != nullptr)
        for (int32_t k = 0; k < count; ++k) expression_services.mark_part_nodes(parts[k], flags);
    } else {
      if (part_u2i(id, 0) == 0) {
        input_error_value(command_logical_expression, -1, -1, -1, message_invalid_part, 1, id);
        exit_program(1);  // not reached: a fatal report ends the run
      }
      if (expression_services.mark_part_nodes != nullptr) expression_services.mark_part_nodes(id, flags);
    }
    tokens.code[i] = tok::node_list;
    tokens.ival[i] = store.append(flagged_nodes(flags));
  }
}

// "&": the nodes in both sorted lists; "|": the nodes in either.
std::vector<int32_t> combine(std::span<const int32_t> a, std::span<const int32_t> b, int32_t op) {
  std::vector<int32_t> result;
  if (op == tok::op_and) {
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
  } else {
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
  }
  return result;
}

// Evaluates tokens first..last into flags. "&" and "|" first, left to right:
// each combines the nearest node list before it with the next one after it,
// and the result takes the place of the second. An operator without an
// operand on one side is dropped. Then "+" and "-" left to right from an
// empty selection: each list is selected under the current sign (at first
// +) or deselected under -. All lists of the range are released; the
// returned position is that of the range's last node list (0 when none).
int32_t evaluate_range(TokenList& tokens, int32_t first, int32_t last, std::span<int32_t> flags,
                       NodeListStore& store) {
  int32_t left = 0;         // nearest node list so far
  int32_t operator_at = 0;  // operator waiting for its second operand
  for (int32_t i = first; i <= last; ++i) {
    const int32_t code = tokens.code[i];
    if (code == tok::op_and || code == tok::op_or) {
      if (operator_at != 0) tokens.code[operator_at] = 0;
      operator_at = left != 0 ? i : 0;
      if (left == 0) tokens.code[i] = 0;
      continue;
    }
    if (code != tok::node_list) continue;
    if (operator_at != 0) {
      const int32_t a = tokens.ival[left], b = tokens.ival[i];
      const std::vector<int32_t> result =
          combine(store.nodes(a), store.nodes(b), tokens.code[operator_at]);
      store.release(a);
      store.release(b);
      tokens.ival[i] = store.append(result);
      tokens.code[left] = 0;
      tokens.code[operator_at] = 0;
      operator_at = 0;
    }
    left = i;
  }
  if (operator_at != 0) tokens.code[operator_at] = 0;

  std::fill(flags.begin(), flags.end(), 0);
  int32_t sign = 1;
  int32_t last_list = 0;
  for (int32_t i = first; i <= last; ++i) {
    const int32_t code = tokens.code[i];
    if (code == tok::plus) sign = 1;
    if (code == tok::minus) sign = 0;
    if (code == tok::node_list) {
      for (const int32_t node : store.nodes(tokens.ival[i]))
        flags[static_cast<size_t>(node - 1)] = sign;
      store.release(tokens.ival[i]);
      last_list = i;
    }
  }
  return last_list;
}

}  // namespace

void logical_expression_nodes(std::string_view text, std::span<int32_t> node_flags,
                              std::span<int32_t> list_store) {
  check_flag_array(node_flags);
  const std::span<int32_t> flags = node_flags.first(static_cast<size_t>(n_nodes));
  std::string copy(text.substr(0, std::min<size_t>(text.size(), logical_expression_width)));
  copy.resize(logical_expression_width, ' ');
  TokenList tokens;
  int32_t level = 0, special = 0;
  tokenize_expression(1, logical_expression_width, tokens, copy, level, special, TokenizeOptions{});

  NodeListStore store(list_store);
  resolve_operands(tokens, flags, store);

  // Innermost brackets first: the last "(" and the first ")" after it.
  for (;;) {
    int32_t open = 0;
    for (int32_t i = tokens.count; i >= 1 && open == 0; --i) {
      if (tokens.code[i] == tok::lparen) open = i;
    }
    if (open == 0) break;
    int32_t close = 0;
    for (int32_t i = open + 1; i <= tokens.count && close == 0; ++i) {
      if (tokens.code[i] == tok::rparen) close = i;
    }
    if (close == 0) report_fatal(message_unbalanced_parentheses);  // as in ")P1("
    tokens.code[open] = 0;
    tokens.code[close] = 0;
    const int32_t holder = evaluate_range(tokens, open + 1, close - 1, flags, store);
    for (int32_t i = open + 1; i < close; ++i) {
      if (i != holder) tokens.code[i] = 0;
    }
    if (holder != 0) tokens.ival[holder] = store.append(flagged_nodes(flags));
  }
  evaluate_range(tokens, 1, tokens.count, flags, store);
}

void logical_expression_nodes(int32_t id, std::span<int32_t> node_flags, int32_t command_code) {
  check_flag_array(node_flags);
  int32_t entry = 0;
  for (size_t m = 0; m < logical_expression_entries.size() && entry == 0; ++m) {
    if (logical_expression_entries[m].id == id) entry = static_cast<int32_t>(m + 1);
  }
  if (entry == 0) {
    input_error(command_code, 0, 0, 0, message_invalid_logical, 1);
    exit_program(1);  // not reached: a fatal report ends the run
  }
  set_error_context(command_logical_expression, entry, 0, 0);

  // ip_logical: n_nodes flags, then room for lists of 4 n_nodes nodes.
  const int64_t wanted = 5 * static_cast<int64_t>(n_nodes);
  const int64_t room = segment_room("ip_logical", db_kind_i);
  if (room < wanted) db_resize_by("ip_logical", 1, wanted - room, "i");
  const std::span<int32_t> work(&ia[ip_logical], static_cast<size_t>(wanted));
  const std::span<int32_t> flags = work.first(static_cast<size_t>(n_nodes));
  logical_expression_nodes(logical_expression_entries[static_cast<size_t>(entry - 1)].text, flags,
                           work.subspan(static_cast<size_t>(n_nodes)));
  std::copy(flags.begin(), flags.end(), node_flags.begin());
}
