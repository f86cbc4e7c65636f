// The swept contact face bucket grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "particles/contact_face_buckets.h"
#include "particles/particle_random.h"

namespace {

// Quadrilateral faces (type 2, no extra nodes), four nodes each.
struct Faces {
  std::vector<int32_t> face1, face4, face5{0}, ext;
  std::vector<double> coord, velo;
  int32_t add(const double corners[4][3], const double v[3], int32_t exterior = 1) {
    const int32_t first = static_cast<int32_t>(coord.size() / 3) + 1;
    for (int c = 0; c < 4; ++c)
      for (int a = 0; a < 3; ++a) {
        coord.push_back(corners[c][a]);
        velo.push_back(v[a]);
      }
    face1.insert(face1.end(), {first, first + 1, first + 2, first + 3, 2, 2});
    face4.push_back(1);
    ext.push_back(exterior);
    return static_cast<int32_t>(ext.size());
  }
  ContactFaceTables tables() const {
    return {face1.data(), face4.data(), face5.data(), ext.data(), coord.data(), velo.data()};
  }
};

TEST(ContactFaceBuckets, SweptFacesLandInTheBucketsTheirBoxesTouch) {
  // Forty small faces at random, moving at random; a grid of 6 x 5 x 4
  // buckets of 1 x 1 x 1 over (0, 6) x (0, 5) x (0, 4). Every bucket lists
  // exactly the faces whose widened swept box overlaps it, in decreasing
  // list position; one face is not exterior and one lies outside.
  Faces f;
  std::vector<int32_t> list;
  for (uint64_t q = 0; q < 40; ++q) {
    const auto u = [&](uint32_t k) { return double{uniform_draw(11, RandomPurpose::erosion_kick, q, k)}; };
    const double x = 6.0 * u(0), y = 5.0 * u(1), z = 4.0 * u(2), s = 0.2 + 0.5 * u(3);
    const double corners[4][3] = {{x, y, z}, {x + s, y, z}, {x + s, y + s, z + 0.1}, {x, y + s, z + 0.1}};
    const double v[3] = {20.0 * (u(4) - 0.5), 20.0 * (u(5) - 0.5), 0.0};
    list.push_back(f.add(corners, v, q == 7 ? 0 : 1));
  }
  const double far[4][3] = {{20, 20, 20}, {21, 20, 20}, {21, 21, 20}, {20, 21, 20}};
  const double still[3] = {0, 0, 0};
  list.push_back(f.add(far, still));
  FaceBucketGrid g;
  const double box[6] = {0, 0, 0, 6, 5, 4};
  std::copy(box, box + 6, g.box);
  g.n[0] = 6, g.n[1] = 5, g.n[2] = 4;
  const int32_t nf = static_cast<int32_t>(list.size());
  std::vector<int32_t> ptr(121), fbuk(40 * static_cast<size_t>(nf)),
      facebuk(6 * static_cast<size_t>(nf), 99);
  float factor = 0.0f;
  const double horizon = 0.05;
  ASSERT_FALSE(build_contact_face_buckets(f.tables(), list, 1, g, horizon, ptr.data(), fbuk.data(), facebuk.data(),
                                          factor));
  EXPECT_EQ(facebuk[6 * 7], 99) << "a face off the exterior keeps its record";
  EXPECT_EQ(facebuk[6 * 40], -1) << "a face outside the grid box";
  for (int32_t k = 1; k <= 4; ++k)
    for (int32_t j = 1; j <= 5; ++j)
      for (int32_t i = 1; i <= 6; ++i) {
        const int32_t m = i + 6 * (j - 1) + 30 * (k - 1);
        std::vector<int32_t> naive;
        for (int32_t p = nf; p >= 1; --p) {
          if (p == 8 || p == 41) continue;
          double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
          for (int c = 0; c < 4; ++c)
            for (int a = 0; a < 3; ++a) {
              const double x = f.coord[3 * (4 * (p - 1) + c) + a], v = f.velo[3 * (4 * (p - 1) + c) + a];
              lo[a] = std::min(lo[a], std::min(x, x + horizon * v));
              hi[a] = std::max(hi[a], std::max(x, x + horizon * v));
            }
          const double w = 0.3 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
          const int32_t index[3] = {i, j, k};
          bool overlap = true;
          for (int a = 0; a < 3; ++a)
            overlap = overlap && index[a] - 1 <= hi[a] + w && index[a] > lo[a] - w;
          if (overlap) naive.push_back(p);
        }
        const std::vector<int32_t> built(fbuk.begin() + ptr[m - 1] - 1, fbuk.begin() + ptr[m] - 1);
        EXPECT_EQ(built, naive) << "bucket " << i << " " << j << " " << k;
      }
}

TEST(ContactFaceBuckets, TooManyEntriesAskForFewerBuckets) {
  // Ten faces of 2 x 2 at z = 4 on a grid of unit buckets over (0, 10)^3:
  // widened by 0.6 each touches 5 x 5 x 2 buckets, 500 entries for room of
  // 400: overflow, and the next target 0.99 times 400 / 500.
  Faces f;
  std::vector<int32_t> list;
  const double corners[4][3] = {{3.5, 3.5, 4.0}, {5.5, 3.5, 4.0}, {5.5, 5.5, 4.0}, {3.5, 5.5, 4.0}};
  const double still[3] = {0, 0, 0};
  for (int q = 0; q < 10; ++q) list.push_back(f.add(corners, still));
  FaceBucketGrid g;
  const double box[6] = {0, 0, 0, 10, 10, 10};
  std::copy(box, box + 6, g.box);
  g.n[0] = g.n[1] = g.n[2] = 10;
  std::vector<int32_t> ptr(1001), fbuk(400), facebuk(60);
  float factor = 0.0f;
  EXPECT_TRUE(build_contact_face_buckets(f.tables(), list, 1, g, 0.0, ptr.data(), fbuk.data(), facebuk.data(), factor));
  EXPECT_EQ(factor, static_cast<float>(0.99 * 400.0 / 500.0));
}

}  // namespace
