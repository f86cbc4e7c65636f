// Higher-order nodes that the deck leaves 0 through the kestova executable:
// the set-up creates and places them, and the parts weigh what their
// volumes say.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

TEST_F(KestovaRun, OpenHigherOrderNodesAreCreatedAndPlaced) {
  copy_deck("open_higher_order_nodes.k", "mesh_edit");
  const RunResult r = run({"i=open_higher_order_nodes.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err")) << read(folder_ / "kestova.err");
  const std::string info = read(folder_ / "kestova.info");
  // 12 corners, 6 edge nodes of the tetrahedron, 56 nodes of the hexahedron.
  EXPECT_NE(info.find("[ NUMBER OF NODES ]\n\n  74\n"), std::string::npos) << info;
  // Nodes left at the origin would change the volumes and centres: the
  // tetrahedron weighs 1000/6 with its centre at a quarter, the hexahedron
  // 1000 (masses take the full-precision point weights) centred at 2.5.
  for (const char* line :
       {"  Mass                        166.667\n", "  x-center of gravity         0.25\n",
        "  Mass                        1000.0\n", "  x-center of gravity         2.5\n"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << info;
  }
}

// The mass of the part as the part data lists it.
double part_mass(const std::string& info) {
  const std::string label = "  Mass                        ";
  const size_t at = info.find(label);
  if (at == std::string::npos) return 0.0;
  return std::stod(info.substr(at + label.size(), info.find('\n', at) - at - label.size()));
}

TEST_F(KestovaRun, GeneratedSurfaceNodesFollowTheCurvedSurface) {
  // The ring's generated nodes bowed onto its circles (part smoothing angle
  // 45 degrees) against left on the straight chords (angle 0).
  struct Case {
    const char* angle;
    double mass, tolerance;
    const char* why;
  };
  const Case cases[] = {
      {"45.0", 1000.0 * 3.141592653589793 * 3.0, 2.0, "curved: the annulus, within 0.02 %"},
      {"0.0", 8000.0 * 3.0 * 0.3826834323650898, 0.01, "straight: the sixteen-sided polygon"},
  };
  copy_deck("quadratic_ring.k", "mesh_edit");
  const std::string deck = read(folder_ / "quadratic_ring.k");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string text = deck;
    text.replace(text.find("1, 1, 0, 0.0, 45.0"), 18, std::string("1, 1, 0, 0.0, ") + c.angle);
    write("ring.k", text);
    const RunResult r = run({"i=ring.k", "m=4"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NEAR(part_mass(read(folder_ / "kestova.info")), c.mass, c.tolerance);
  }
}

}  // namespace
