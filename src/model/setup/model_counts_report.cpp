// The model counts report and the storage of the implicit analyses.
#include <string>

#include "database/model_counts.h"
#include "model/run_controls.h"
#include "model/setup/setup_phases.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

// Nodes per element of each family, in family-code order.
constexpr int32_t nodes_per_element[10] = {0, 4, 8, 10, 27, 20, 64, 6, 18, 40};
// Indexed by family code like nodes_per_element, so both tables must keep the same order: code 3
// is tetq with 10 nodes, code 8 is priq with 18.
constexpr const char* family_stems[10] = {"",     "tetl", "hexl", "tetq", "hexq",
                                          "tetc", "hexc", "pril", "priq", "pric"};

struct CountRow {
  const char* label;
  int32_t family;  // 0: not a solid family
};

// The rows of "[ NUMBER OF ELEMENTS ]": each order's pentahedra stand
// between its tetrahedra and its hexahedra.
constexpr CountRow element_rows[] = {
    {"  Linear tetrahedra           ", 1}, {"  Linear pentahedra           ", 7},
    {"  Linear hexahedra            ", 2}, {"  Quadratic tetrahedra        ", 3},
    {"  Quadratic pentahedra        ", 8}, {"  Quadratic hexahedra         ", 4},
    {"  Cubic tetrahedra            ", 5}, {"  Cubic pentahedra            ", 9},
    {"  Cubic hexahedra             ", 6},
};

// Creates one segment for each family code 1 to 9, named like ip_tri_sig_hexl. length is a plain
// function pointer, so the lambdas passed in cannot capture and read only global counts.
void grow_per_family(const char* quantity, const char* kind, int64_t (*length)(int32_t)) {
  for (int32_t f = 1; f <= 9; ++f)
    create_segment(std::string("ip_tri_") + quantity + "_" + family_stems[f], kind, length(f));
}

// n is 64-bit so that products such as 12 * n are not formed in 32 bits.
void create_implicit_storage() {
  const int64_t n = n_nodes;
  create_segment("ip_tri_mdata", "i", 12 * n);
  create_segment("ip_tri_mparloc", "r", 6 * n);
  create_segment("ip_tri_force", "r", 3 * n);
  create_segment("ip_tri_eforce", "r", 3 * n);
  create_segment("ip_tri_act_node", "i", n);
  grow_per_family("act", "i", [](int32_t f) -> int64_t { return element_count[f]; });
  // Node slots of all elements of the family: 1000 hexq elements need 27 * 1000 = 27000 entries.
  grow_per_family("conn", "i", [](int32_t f) -> int64_t {
    return static_cast<int64_t>(nodes_per_element[f]) * element_count[f];
  });
  create_segment("ip_tri_eigval", "r", eigenmode_count);
  create_segment("ip_tri_eigvec", "r", 3LL * eigenmode_count * n);
  // Six values per integration point: 100 elements of 8 points give 6 * 8 * 100 = 4800 reals.
  const auto per_point = [](int32_t f) -> int64_t {
    return 6LL * points_per_element[f] * element_count[f];
  };
  grow_per_family("dir", "r", per_point);
  grow_per_family("sig", "r", per_point);
  if (analysis_type == analysis_topology) create_segment("ip_tri_volfrc", "s", n);
}

}  // namespace

void write_model_counts() {
  // The third argument is the label's length, 19 here and 30 for the padded element rows, so a
  // changed label needs a changed number.
  report_int("[ NUMBER OF NODES ]", 0, 19, 0);
  report_blank_line();
  report_int("  ", n_nodes, 2, 8);
  report_blank_line();
  report_int("[ NUMBER OF ELEMENTS ]", 0, 22, 0);
  report_blank_line();
  for (const CountRow& row : element_rows) report_int(row.label, element_count[row.family], 30, 8);
  report_int("  Shells                      ", n_shells, 30, 8);
  report_int("  Springs                     ", spring_count, 30, 8);
  report_int("  Rebar elements              ", rebar_truss_count, 30, 8);
  report_blank_line();
}

// The counts are reported for every analysis type; the ip_tri_ segments are created just for types
// below the first explicit one.
void setup_model_counts_report() {
  write_model_counts();
  if (analysis_type < first_explicit_analysis_type) create_implicit_storage();
}
