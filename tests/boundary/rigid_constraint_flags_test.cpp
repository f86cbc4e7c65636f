// Which degrees of freedom of a rigid body a node selection fixes, on a body
// of hand-placed nodes: the fourth node is never selected and lies off every
// line and plane of the selected ones, so it would change each answer.
#include "boundary/rigid_constraint_flags.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Point = std::array<double, 3>;
using Flags = std::array<int32_t, 6>;

struct FlagCase {
  const char* reason;
  std::vector<Point> selected;  // selected nodes, in list order
  int32_t translational;
  int32_t rotational;
  Flags flags;
  int32_t covered;
};

const FlagCase flag_cases[] = {
    {"two nodes on the x axis: line case, a held x also holds rotation about y and z",
     {{0, 0, 0}, {2, 0, 0}}, 1, 0, {1, 0, 0, 0, 1, 1}, 1},
    {"two nodes always give the line case, even off the axes: nothing added",
     {{0, 0, 0}, {1, 1, 0}}, 7, 0, {1, 1, 1, 0, 0, 0}, 1},
    {"three nodes on a skew line with XYZ fix every translation and no rotation",
     {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}, 7, 0, {1, 1, 1, 0, 0, 0}, 1},
    {"spread over the x-y plane: a held x holds rotation about y and z",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, 0, {1, 0, 0, 0, 1, 1}, 1},
    {"spread over the x-y plane: a held z holds rotation about x and y",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3, 0, {0, 0, 1, 1, 1, 0}, 1},
    {"a node on the first one counts but does not span a plane: line along x, y adds nothing",
     {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, 2, 0, {0, 1, 0, 0, 0, 0}, 1},
    {"the rotational code is taken as given",
     {{0, 0, 0}, {0, 0, 1}}, 0, 7, {0, 0, 0, 1, 1, 1}, 1},
    {"one selected node does not cover the body", {{0, 0, 0}}, 7, 7, {0, 0, 0, 0, 0, 0}, 0},
};

TEST(RigidConstraintFlags, CasesOfSelectionShape) {
  for (const FlagCase& c : flag_cases) {
    SCOPED_TRACE(c.reason);
    // Body 1 holds the selected nodes and an unselected node at (5, 7, 11).
    std::vector<double> coords;
    for (const Point& p : c.selected) coords.insert(coords.end(), p.begin(), p.end());
    coords.insert(coords.end(), {5.0, 7.0, 11.0});
    const int32_t count = static_cast<int32_t>(c.selected.size()) + 1;
    std::vector<int32_t> nodes(static_cast<size_t>(count)), selection(static_cast<size_t>(count), 1);
    for (int32_t k = 0; k < count; ++k) nodes[static_cast<size_t>(k)] = k + 1;
    selection.back() = 0;
    const std::vector<int32_t> ptr = {1, count + 1};
    int32_t flags[6] = {9, 9, 9, 9, 9, 9}, covered = 9;
    rigid_body_constraint_flags(ptr, nodes, coords, selection, c.translational, c.rotational, 1,
                                flags, covered);
    EXPECT_EQ(Flags({flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]}), c.flags);
    EXPECT_EQ(covered, c.covered);
    EXPECT_EQ(selection.back(), 0);
  }
}

TEST(RigidConstraintFlags, SingleSelectedNodeIsMarkedForItsOwnRecords) {
  // Body 2 of two: only its second node is selected.
  const std::vector<double> coords = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
  const std::vector<int32_t> ptr = {1, 3, 5}, nodes = {1, 2, 3, 4};
  std::vector<int32_t> selection = {1, 1, 0, 1};
  int32_t flags[6], covered = 9;
  rigid_body_constraint_flags(ptr, nodes, coords, selection, 7, 0, 2, flags, covered);
  EXPECT_EQ(covered, 0);
  EXPECT_EQ(selection, (std::vector<int32_t>{1, 1, 0, 2}));
}

}  // namespace
