// A forming run with a tool through the whole program: a rigid punch pressed
// through *CONTACT into a clamped sheet of solid elements (*FORMING). The
// run keeps its energy balance, its histories do not depend on the thread
// count, and its result states carry the sheet's thickness and thinning,
// with the punch (a rigid body: a tool, not sheet) left at 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/energy_balance_check.h"
#include "run/kestova_run.h"

namespace result_forming_punch_run {

using kestova_run::KestovaRun;

constexpr int sheet_cells = 8;
constexpr int sheet_nodes = 2 * (sheet_cells + 1) * (sheet_cells + 1);
constexpr int punch_nodes = 2 * 4 * 4;

// A block of nx x ny x 1 hexahedra (part `part`) of edges h, h, depth from
// (x0, y0, z0), nodes and elements numbered from `first`.
std::string block(int nx, int ny, double h, double depth, double x0, double y0, double z0, int first, int part) {
  const auto id = [&](int i, int j, int k) { return first + i + (nx + 1) * (j + (ny + 1) * k); };
  std::string nodes = "*NODE\n", elements = "*ELEMENT_SOLID\n";
  char line[160];
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        std::snprintf(line, sizeof line, "%d, %.10g, %.10g, %.10g\n", id(i, j, k), x0 + i * h, y0 + j * h, z0 + k * depth);
        nodes += line;
      }
  int element = first;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      std::snprintf(line, sizeof line, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", element++, part, id(i, j, 0),
                    id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0), id(i, j, 1), id(i + 1, j, 1),
                    id(i + 1, j + 1, 1), id(i, j + 1, 1));
      elements += line;
    }
  return nodes + elements;
}

// The sheet: 16 x 16 x 1 mm of 8 x 8 hexahedra of Johnson-Cook steel, its
// rim clamped. The punch: a rigid 6 x 6 x 2 mm block 10 um above it,
// driven down at 5 m/s, held in x, y and all rotations. 40 us: the punch
// goes 0.2 mm deep.
std::string deck() {
  std::string rim = "*SET_NODE\n1\n";
  int on_card = 0;
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= sheet_cells; ++j)
      for (int i = 0; i <= sheet_cells; ++i) {
        if (i != 0 && i != sheet_cells && j != 0 && j != sheet_cells) continue;
        rim += std::to_string(1 + i + (sheet_cells + 1) * (j + (sheet_cells + 1) * k));
        rim += ++on_card % 8 == 0 ? "\n" : ", ";
      }
  if (on_card % 8 != 0) rim.replace(rim.size() - 2, 2, "\n");
  const std::string no_motion = "0, 0, 0, 0.0, 0\n";
  std::string rest;
  for (int k = 0; k < 5; ++k) rest += no_motion;
  return "*UNIT_SYSTEM\nSI\n" + block(sheet_cells, sheet_cells, 0.002, 0.001, -0.008, -0.008, -0.001, 1, 2) +
         block(3, 3, 0.002, 0.002, -0.003, -0.003, 1.0e-5, 1001, 1) + rim +
         "*PART\n\"Punch\"\n1, 1\n*PART\n\"Sheet\"\n2, 2\n*MAT_RIGID\n\"Tool steel\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*MAT_JC\n\"Sheet steel\"\n2, 7850, 2e11, 0.3, 0, 0, 0, 0\n3e8, 5e8, 0.3, 0, 0, 300, 1800, 1\n"
         "*CURVE\n10, 0.0, 0.0, 0, 0\n0.0, 1.0\n1.0, 1.0\n"
         "*BC_MOTION\n6, 1, 4, 7, 0, 0, 0.0, 0.0\n1, 3, 10, -5.0, 0\n" + rest +
         "*BC_MOTION\n1, 1, 7, 0, 0, 0, 0.0, 0.0\n" + rest + no_motion +
         "*CONTACT\n\"Punch on sheet\"\n1\n6, 1, 6, 2, 0.0, 0.0, 0.0, 0.0\n0, 0.0, 0, 0, 0.0, 0.0, 0.0\n"
         "0, 0, 0, 0.0, 0, 0\n*FORMING\n1\n*TIME\n4.0e-5\n*OUTPUT\n1.0e-5, 2.0e-7, 1.0\n*END\n";
}

// The node values of the 1020 block of the given name.
std::vector<float> node_values(const StoredResultFile& file, const std::string& name) {
  std::vector<float> values;
  for (const StoredBlock& block : file.blocks) {
    if (body_int32(block.body, 0) != 1020) continue;
    if (std::strcmp(reinterpret_cast<const char*>(block.body.data() + 12), name.c_str()) != 0) continue;
    for (size_t at = 52; at + 4 <= block.body.size(); at += 4) values.push_back(body_float(block.body, at));
  }
  return values;
}

TEST_F(KestovaRun, FormingRunWithARigidPunchThinsTheSheetAndLeavesTheToolOut) {
  write("forming.k", deck());
  const auto files =
      expect_same_histories_on_thread_counts("forming.k", {"energy.out", "part.out", "contact.out"}, 100, 4);
  energy_balance_check::expect_balance_held(files.at("energy.out"), 100);
  const std::string main_path = (folder_ / "threads1" / "kestova.kes").string();
  const StoredResultFile main = read_result_file(main_path, true);
  const StoredResultFile last = read_result_file(make_state_file_name(main_path, 4), false, main.header.flags);
  const std::vector<float> thickness = node_values(last, "Thickness");
  const std::vector<float> thinning = node_values(last, "Thickness reduction");
  ASSERT_EQ(thickness.size(), static_cast<size_t>(sheet_nodes + punch_nodes));
  ASSERT_EQ(thinning.size(), thickness.size());
  // Nodes in user ID order: the sheet's, then the punch's.
  for (int node = sheet_nodes; node < sheet_nodes + punch_nodes; ++node) {
    EXPECT_EQ(thickness[static_cast<size_t>(node)], 0.0f) << "punch node " << node;
    EXPECT_EQ(thinning[static_cast<size_t>(node)], 0.0f) << "punch node " << node;
  }
  const auto sheet_end = thickness.begin() + sheet_nodes;
  EXPECT_GT(*std::min_element(thickness.begin(), sheet_end), 0.0009f);
  EXPECT_LT(*std::max_element(thickness.begin(), sheet_end), 0.0011f);
  EXPECT_GT(*std::max_element(thinning.begin(), thinning.begin() + sheet_nodes), 0.1f) << "thinned (%) where it bends";
  for (const char* name : {"Thickness", "Thickness reduction"})
    EXPECT_EQ(node_values(read_result_file(make_state_file_name(main_path, 0), false, main.header.flags), name).size(),
              thickness.size())
        << name << " in the first state";
}

}  // namespace result_forming_punch_run
