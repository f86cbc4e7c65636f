// The contact point kernel (contact_point.h).
#include "gpu/kernels/contact_point.h"

#include "gpu/kernels/kernel_launch.h"

namespace contact {

template <uint32_t T, uint32_t M>
__global__ void kernel_point(const int32_t* points, const Vec2* xi, const int32_t* face_first,
                             const int32_t* face_nodes, const double* node_coord, Vec4* position_f,
                             double* position, int32_t count) {
  const int32_t t = static_cast<int32_t>(blockIdx.x * blockDim.x + threadIdx.x);
  if (t >= count) return;
  const int32_t p = points[t];
  const int64_t first = face_first[t];
  const Vec2 at = xi[p];
  float w[M];
  shape_weights(static_cast<int32_t>(T) - 1, at.x, at.y, w);
  double x = 0.0, y = 0.0, z = 0.0;
  for (uint32_t k = 0; k < M; ++k) {
    const int64_t node = face_nodes[first + k];
    const double wk = w[k];
    x = fma(wk, node_coord[3 * node], x);
    y = fma(wk, node_coord[3 * node + 1], y);
    z = fma(wk, node_coord[3 * node + 2], z);
  }
  position[3 * int64_t{p}] = x;
  position[3 * int64_t{p} + 1] = y;
  position[3 * int64_t{p} + 2] = z;
  position_f[p] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0.0f};
}

}  // namespace contact

void launch_contact_point(const int32_t* points, const contact::Vec2* xi, const int32_t* face_first,
                          const int32_t* face_nodes, const double* node_coord, contact::Vec4* position_f,
                          double* position, int32_t count, int32_t face_type, cudaStream_t stream) {
  if (count <= 0) return;
  const uint64_t grid = static_cast<uint64_t>((count + 255) / 256);
  auto launch = [&]<auto Kernel>() {
    launch_checked<Kernel>("kernel_point", __FILE__, __LINE__, grid, 256, stream, points, xi, face_first,
                           face_nodes, node_coord, position_f, position, count);
  };
  switch (face_type) {
    case 1: launch.template operator()<contact::kernel_point<1u, 3u>>(); break;
    case 2: launch.template operator()<contact::kernel_point<2u, 4u>>(); break;
    case 3: launch.template operator()<contact::kernel_point<3u, 6u>>(); break;
    case 4: launch.template operator()<contact::kernel_point<4u, 9u>>(); break;
    case 5: launch.template operator()<contact::kernel_point<5u, 10u>>(); break;
    case 6: launch.template operator()<contact::kernel_point<6u, 16u>>(); break;
    default: break;
  }
}
