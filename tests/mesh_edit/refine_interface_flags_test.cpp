// Refinement interface flags from faces given by four user node IDs.
#include <gtest/gtest.h>

#include "mesh_edit/mesh_edit_fixture.h"
#include "mesh_edit/refine_interface_flags.h"

namespace {

// Checks which mesh faces end up flagged when faces are listed as groups of four user node IDs.
// The fixture builds two hexahedra sharing one face and makes room for one flag per face. Each
// case then presets the flags, makes the call and compares the faces read back.
class RefineInterfaceFlags : public MeshEditTest {
 protected:
  void SetUp() override {
    MeshEditTest::SetUp();
    std::vector<double> coords = box_corners(1, 1, 1);
    // Four more corners at x = 2 bring the total to the 12 nodes passed to build_mesh.
    coords.insert(coords.end(), {2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1});
    build_mesh(12, {{2, hex_a}, {2, hex_b}}, coords);
    room("ip_face_refine", "i", n_faces);
  }
  static std::vector<int32_t> flagged() {
    std::vector<int32_t> faces;
    // Face numbers count from 1 and come out ascending, so expected lists must be ascending too.
    for (int32_t f = 1; f <= n_faces; ++f)
      if (ia[ip_face_refine + f - 1] == 1) faces.push_back(f);
    return faces;
  }
};

TEST_F(RefineInterfaceFlags, ListedFacesAreFlaggedAndOthersSkippedQuietly) {
  struct Case {
    std::vector<int32_t> list;
    std::vector<int32_t> faces;
    const char* why;
  };
  // Face 1 is A's (1,5,8,4); face 2 the shared (2,3,7,6).
  const Case cases[] = {
      {{1001, 1005, 1008, 1004}, {1}, "a face of A by its corner IDs"},
      {{1007, 1006, 1002, 1003, 1004, 1008, 1005, 1001}, {1, 2}, "any start, either way round"},
      {{1001, 1005, 1008, 1004, 1005, 1001, 1004, 1008}, {1}, "a face listed twice is flagged once"},
      {{1001, 1002, 1007, 1008}, {}, "a diagonal plane bounds no face"},
      {{1001, 1005, 1008, 1099}, {}, "an ID that names no node"},
      {{1099, 1001, 1005, 1008}, {}, "no node to start the search from"},
      {{}, {}, "an empty list clears"},
  };
  for (const Case& c : cases) {
    // Starting from all ones shows that the call clears unlisted faces, even for the empty list.
    for (int32_t f = 0; f < n_faces; ++f) ia[ip_face_refine + f] = 1;
    flag_refine_interface_faces(c.list.data(), static_cast<int32_t>(c.list.size() / 4));
    EXPECT_EQ(flagged(), c.faces) << c.why;
  }
}

}  // namespace
