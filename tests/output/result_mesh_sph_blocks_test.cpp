// The mesh section with SPH particles (which run only on a device, so no
// deck of this build reaches them): blocks 1011 and 1012 follow the element
// classes, numbering the particles and giving each its part.
#include <gtest/gtest.h>

#include <vector>

#include "output/result_mesh_section.h"
#include "output/result_model_fixture.h"
#include "state/sph_counts.h"

namespace result_mesh_sph_blocks_test {

class ResultMeshSph : public ResultModelTest {
 protected:
  void TearDown() override {
    n_sph_particles = 0;
    ResultModelTest::TearDown();
  }
};

TEST_F(ResultMeshSph, SphParticlesFollowTheElementClasses) {
  build_block(false);
  n_sph_particles = 3;
  put_i("ip_sph_part", {2, 2, 5});
  ResultStream stream(result_format_version, 0, 0);
  write_mesh_blocks(stream, path(), {}, 0);
  const StoredResultFile file = read_result_file(path(), true);
  ASSERT_EQ(block_kinds(file), (std::vector<int32_t>{1022, 1004, 1005, 1006, 1009, 1011, 1012}));
  const byte_vector& numbers = file.blocks[5].body;
  const byte_vector& parts = file.blocks[6].body;
  ASSERT_EQ(numbers.size(), 8u + 12u);
  ASSERT_EQ(parts.size(), 8u + 12u);
  const int32_t expected_parts[3] = {2, 2, 5};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(body_int32(numbers, 8 + 4 * i), i) << "numbered from 0";
    EXPECT_EQ(body_int32(parts, 8 + 4 * i), expected_parts[i]) << "the part number as stored";
  }
}

}  // namespace result_mesh_sph_blocks_test
