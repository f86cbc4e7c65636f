// Fragments through the whole program: the split steel bar of the restart
// decks (4 x 2 x 2 hexahedra, every shared node a group of copies, damage
// far from 1, the end x = 0 kicked at 1 m/s) with the fragment list asked
// for. No crack opens, so every result state after the first holds one
// fragment: the whole bar, with its mass and the velocity of its centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// The deck with result states every 0.4 us and the given fragment switch.
std::string fragment_deck(const std::string& bar, const char* fragment_list) {
  std::string text = bar;
  const std::string old_output = "*OUTPUT\n1.0, 1.0e-7, 5.0e-7\n";
  const size_t at = text.find(old_output);
  if (at == std::string::npos) return "";
  return text.replace(at, old_output.size(), std::string("*OUTPUT\n4.0e-7, 1.0e-7, 1.0e20, ") + fragment_list + "\n");
}

// The fragment blocks (1053) of every result state, state by state.
std::vector<std::vector<StoredBlock>> fragment_blocks(const std::string& main_path) {
  const StoredResultFile main = read_result_file(main_path, true);
  std::vector<std::vector<StoredBlock>> states;
  for (int32_t k = 0; std::filesystem::exists(make_state_file_name(main_path, k)); ++k) {
    const StoredResultFile state = read_result_file(make_state_file_name(main_path, k), false, main.header.flags);
    states.emplace_back();
    for (const StoredBlock& block : state.blocks)
      if (body_int32(block.body, 0) == 1053) states.back().push_back(block);
  }
  return states;
}

TEST_F(KestovaRun, AnUncrackedSplitBarIsOneFragmentInItsResultStates) {
  copy_deck("split_bar.k", "restart");
  const std::string bar = read(folder_ / "split_bar.k");
  const std::string with_list = fragment_deck(bar, "1.0"), without = fragment_deck(bar, "0.0");
  ASSERT_FALSE(with_list.empty());
  write("listed/bar.k", with_list);
  write("unlisted/bar.k", without);
  for (const char* where : {"listed", "unlisted"}) {
    const RunResult r = run_in(where, {"i=bar.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }
  const auto listed = fragment_blocks((folder_ / "listed" / "kestova.kes").string());
  ASSERT_GE(listed.size(), 4u) << "states at 0, 0.4, 0.8, 1.2 us and the end";
  EXPECT_TRUE(listed.front().empty()) << "nothing is detected before the first step";
  // 16 elements of 7.85 mg; the kick gave the end's nodes (half of the 4
  // end elements' mass) 1 m/s: the bar's centre moves at 1/8 m/s.
  const double mass = 16 * 7.85e-6;
  for (size_t k = 1; k < listed.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(listed[k].size(), 1u) << "one fragment";
    const byte_vector& body = listed[k][0].body;
    EXPECT_EQ(body_int32(body, 12), 1);
    EXPECT_NEAR(body_float(body, 16), mass, 1e-6 * mass);
    EXPECT_NEAR(body_float(body, 24), 0.125, 1e-4) << "x-velocity of the centre";
    EXPECT_NEAR(body_float(body, 36), 0.002, 1e-4) << "centre of gravity x, moving little";
    ASSERT_EQ(body.size(), 60u + 4u * 16u) << "the 16 elements listed";
    std::vector<int32_t> members;
    for (int32_t m = 0; m < 16; ++m) members.push_back(body_int32(body, 60 + 4 * m));
    std::sort(members.begin(), members.end());
    for (int32_t m = 0; m < 16; ++m) EXPECT_EQ(members[static_cast<size_t>(m)], m + 1);
  }
  // Without the switch no state carries fragments.
  for (const auto& state : fragment_blocks((folder_ / "unlisted" / "kestova.kes").string()))
    EXPECT_TRUE(state.empty());
}

// The pulled bar of the restart decks (5 x 2 x 2 hexahedra of 1 mm, its
// weak middle layer, elements 9-12, cracking on both faces) ends in three
// pieces: the left end (elements 1-8), the layer and the right end
// (13-20). Made of a steel that does not split, the right end keeps its
// nodes whole, so only the plane between the left end and the layer opens:
// two fragments, since fragments are collected over the splitting parts
// only (the right end, held to the layer, is in none). A fragment's mass
// is that of its nodes: each piece of the cracked bar weighs its elements,
// while the layer held to the right end also carries the right end's share
// of the nodes on their common face (4 elements x 4 of 8 nodes: 2 element
// masses).
TEST_F(KestovaRun, APulledBarEndsInAFragmentPerPieceWhoseMassesAddUpToTheBar) {
  copy_deck("pulled_split_bar.k", "restart");
  const std::string bar = fragment_deck(read(folder_ / "pulled_split_bar.k"), "1.0");
  ASSERT_FALSE(bar.empty());
  std::string one_plane = bar;
  const std::string parts = "*PART\n1, 5\n2, 6\n3, 5\n", weak = "*MAT_JC\n\"weak steel\"";
  ASSERT_NE(one_plane.find(parts), std::string::npos);
  one_plane.replace(one_plane.find(parts), parts.size(), "*PART\n1, 5\n2, 6\n3, 7\n");
  one_plane.replace(one_plane.find(weak), weak.size(),
                    "*MAT_JC\n\"steel that does not split\"\n    7, 7850.0, 2.0e11, 0.3, 0, 0, 0, 0\n"
                    "    3e8, 0, 1, 0, 0, 300, 1800, 1\n" + weak);
  using Pieces = std::vector<std::vector<int32_t>>;
  const std::vector<int32_t> left = {1, 2, 3, 4, 5, 6, 7, 8}, layer = {9, 10, 11, 12},
                             right = {13, 14, 15, 16, 17, 18, 19, 20};
  const struct {
    const char* name;
    std::string deck;
    Pieces expected;
    double mass;  // of all the fragments, in element masses
  } cases[] = {{"both faces", bar, {left, layer, right}, 20.0}, {"one plane", one_plane, {left, layer}, 14.0}};
  const double element_mass = 7.85e-6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(std::string(c.name) + "/bar.k", c.deck);
    const RunResult r = run_in(c.name, {"i=bar.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto states = fragment_blocks((folder_ / c.name / "kestova.kes").string());
    ASSERT_GE(states.size(), 2u);
    double total = 0.0;
    Pieces pieces;
    for (const StoredBlock& block : states.back()) {
      const byte_vector& body = block.body;
      const size_t count = (body.size() - 60) / 4;
      total += body_float(body, 16);
      std::vector<int32_t> members;
      for (size_t m = 0; m < count; ++m) members.push_back(body_int32(body, 60 + 4 * m));
      std::sort(members.begin(), members.end());
      pieces.push_back(members);
    }
    EXPECT_NEAR(total, element_mass * c.mass, 1e-5 * element_mass * c.mass);
    std::sort(pieces.begin(), pieces.end());
    Pieces expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pieces, expected);
  }
}

// Dumped at 0.5 us (after the first split) and restarted, the pulled bar
// ends with the fragments and history rows of the run never interrupted.
TEST_F(KestovaRun, APulledBarRestartedAfterItsFirstSplitEndsWithTheSameFragments) {
  copy_deck("pulled_split_bar.k", "restart");
  std::string deck = fragment_deck(read(folder_ / "pulled_split_bar.k"), "1.0");
  const std::string no_dumps = "1.0e20, 1.0\n";
  ASSERT_NE(deck.find(no_dumps), std::string::npos);
  deck.replace(deck.find(no_dumps), no_dumps.size(), "5.0e-7, 1.0\n");
  write("whole/bar.k", deck);
  RunResult r = run_in("whole", {"i=bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_TRUE(std::filesystem::exists(folder_ / "whole" / "kestova_database1.bin"));
  std::filesystem::create_directories(folder_ / "restarted");
  bring_result_states("whole", "restarted");
  r = run_in("restarted", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto whole = fragment_blocks((folder_ / "whole" / "kestova.kes").string());
  const auto restarted = fragment_blocks((folder_ / "restarted" / "kestova.kes").string());
  ASSERT_FALSE(whole.empty());
  ASSERT_FALSE(restarted.empty());
  ASSERT_EQ(whole.back().size(), 3u);
  ASSERT_EQ(restarted.back().size(), 3u);
  // Word 2 of a block numbers its state; the fragments' own data follow.
  for (size_t k = 0; k < 3; ++k) {
    const byte_vector& a = restarted.back()[k].body;
    const byte_vector& b = whole.back()[k].body;
    ASSERT_EQ(a.size(), b.size()) << "fragment " << k;
    EXPECT_TRUE(std::equal(a.begin() + 8, a.end(), b.begin() + 8)) << "fragment " << k;
  }
  for (const char* file : {"part.out", "energy.out"})
    EXPECT_EQ(read(folder_ / "restarted" / file), read(folder_ / "whole" / file)) << file;
}

}  // namespace
