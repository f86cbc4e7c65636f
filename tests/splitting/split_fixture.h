// Fixture of the split set-up tests: a deck read into a fresh database, its
// one material made a splitting one (failure type 5), and the set-up phases
// run in the test's process up to the surface topology (the split records,
// face pairs, interface flags and cohesive data exist then).
#pragma once

#include <string>

#include "database/work_arrays.h"
#include "model/mesh/element_maps.h"
#include "model/model_fixture.h"
#include "model/parts/part_tables.h"
#include "model/setup/setup_phases.h"
#include "state/split_counts.h"

class SplitModelTest : public ModelDeckTest {
 protected:
  void TearDown() override {
    n_split_groups = fragment_count = 0;
    splitting_active = cohesive_active = 0;
    ModelDeckTest::TearDown();
  }
  // With a nonzero material type the material becomes that type, with
  // parameters 12, 13 and 83 set to 12.5, 13.5 and 83.5.
  void build_split_model(const std::string& deck, int32_t material_type = 0) {
    read(deck);
    setup_element_counts();
    build_part_tables();
    ra[ip_mat_parm + 80] = 5.0;
    if (material_type != 0) {
      ia[ip_mat_type] = material_type;
      ra[ip_mat_parm + 11] = 12.5;
      ra[ip_mat_parm + 12] = 13.5;
      ra[ip_mat_parm + 82] = 83.5;
    }
    find_max_element_user_id();
    setup_node_check_and_split_parts();
    setup_node_storage();
    setup_element_connectivity();
    setup_element_segments();
    setup_element_sorting();
    setup_element_state_segments();
    setup_faces_and_edges();
    setup_mesh_check_and_rebar();
    setup_higher_order_nodes();
    setup_surface_topology();
  }
};
