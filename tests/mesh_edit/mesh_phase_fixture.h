// Fixture of the tests that read a deck and run the set-up's mesh phases on
// it in the test's own process.
#pragma once

#include "model/mesh/element_maps.h"
#include "model/model_fixture.h"
#include "model/setup/setup_phases.h"

class MeshPhaseTest : public ModelDeckTest {
 protected:
  // The mesh phases from the element counts up to the connectivity check
  // (the mesh transformations run inside them, after the face table).
  static void set_up_mesh_through_connectivity_check() {
    setup_element_counts();
    build_part_tables();
    find_max_element_user_id();
    setup_node_check_and_split_parts();
    setup_node_storage();
    setup_element_connectivity();
    setup_element_segments();
    setup_element_sorting();
    setup_element_state_segments();
    setup_faces_and_edges();
    setup_mesh_check_and_rebar();
  }
};
