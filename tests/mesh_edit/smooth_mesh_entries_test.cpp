// *SMOOTH_MESH entries read from a deck through the set-up's mesh phases:
// the "[ SMOOTH MESH ]" section, the angle limit they give the selected
// nodes, and the stop for a geometry that does not exist.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "database/element_families.h"
#include "database/face_queries.h"
#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/mesh_edit_fixture.h"
#include "mesh_edit/mesh_phase_fixture.h"
#include "mesh_edit/mesh_smoothing.h"
#include "mesh_edit/node_face_lists.h"
#include "model/mesh/element_maps.h"
#include "model/model_fixture.h"
#include "model/setup/setup_phases.h"
#include "state/mesh_counts.h"

namespace {

class SmoothMeshEntries : public MeshPhaseTest {
 protected:
  // The set-up's mesh phases up to the connectivity check, then the
  // surface steps up to the smoothing, with the exterior flags of a mesh
  // whose elements are all live (faces with one owner, and their nodes).
  static void set_up_and_smooth() {
    set_up_mesh_through_connectivity_check();
    generate_higher_order_nodes(base_node_count);
    mark_exterior_by_owners();
    create("ip_cnorm_val", 3 * int64_t{count_node_faces()}, "r");
    smooth_mesh(base_node_count);
  }
  static double radius(int32_t node) {
    return std::hypot(ra[ip_node_coord + 3 * int64_t{node - 1}], ra[ip_node_coord + 3 * int64_t{node - 1} + 1]);
  }
};

// A ring of 16 quadratic hexahedra (radius 1 to 2, height 1) whose 19
// higher-order nodes per element are left to the set-up.
std::string ring_deck(const std::string& smooth_mesh) {
  std::ostringstream deck;
  deck.precision(17);
  deck << "*MAT_ELASTIC\n1,7800,2e11,0.3\n*PART\n1,1\n*NODE\n";
  for (int32_t i = 0; i < 16; ++i) {
    const double phi = 2 * 3.141592653589793 * i / 16;
    int32_t id = 4 * i + 1;
    for (double z : {0.0, 1.0})
      for (double r : {1.0, 2.0}) deck << id++ << "," << r * std::cos(phi) << "," << r * std::sin(phi) << "," << z << "\n";
  }
  deck << "*ELEMENT_QHEX\n";
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t a = 4 * i, b = 4 * ((i + 1) % 16);
    deck << i + 1 << ",1\n" << a + 1 << "," << a + 2 << "," << b + 2 << "," << b + 1 << "," << a + 3 << ","
         << a + 4 << "," << b + 4 << "," << b + 3 << ",0,0\n0,0,0,0,0,0,0,0,0,0\n0,0,0,0,0,0,0\n";
  }
  return deck.str() + smooth_mesh;
}

TEST_F(SmoothMeshEntries, AnEntryForAllPartsGivesTheSurfaceItsAngle) {
  read(ring_deck("*SMOOTH_MESH\n\"outer ring\"\n100,0,45,0,0,1,0\n0,0\n"));
  set_up_and_smooth();
  const std::string text = run_report();
  EXPECT_NE(text.find("[ SMOOTH MESH ]\n\n  COMMAND ID                  1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  TITLE                       outer ring"), std::string::npos) << text;
  EXPECT_NE(text.find("  alpha_max                   45.0"), std::string::npos) << text;
  // The part smoothing angle is 0: only the entry's 45 degrees curve the
  // outer circumferential edges onto the circle.
  for (int32_t e = 1; e <= element_count[family_hexq]; ++e)
    EXPECT_NEAR(radius(ia[element_node_slot(e, 4, 10)]), 2.0, 2e-4) << "element " << e;
}

TEST_F(SmoothMeshEntries, AnAngleOfZeroLeavesThePartAngle) {
  read(ring_deck("*SMOOTH_MESH\n100,0,0,0,0,1,0\n0,0\n"));
  set_up_and_smooth();
  EXPECT_NEAR(radius(ia[element_node_slot(1, 4, 10)]), 2 * std::cos(3.141592653589793 / 16), 1e-14);
}

TEST_F(SmoothMeshEntries, AGeometryThatDoesNotExistStops) {
  read(ring_deck("*SMOOTH_MESH\n100,0,45,0,7,1,0\n0,0\n"));
  const std::string records = error_records_of(set_up_and_smooth);
  EXPECT_NE(records.find("#E#SMOOTH_MESH#deck.k#"), std::string::npos) << records;
  EXPECT_NE(records.find("Invalid geometry ID"), std::string::npos) << records;
}

}  // namespace
