// A user library loaded at run time finds the exported tensor routines in the
// program that loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(ExportedInterface, PluginResolvesInverseFromTheHost) {
  void* handle = dlopen(INV_PROBE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  using Probe = void (*)(double*, double*);
  auto probe = reinterpret_cast<Probe>(dlsym(handle, "inv_probe"));
  ASSERT_NE(probe, nullptr) << dlerror();
  double inverse[9], det = 0.0;
  probe(inverse, &det);
  EXPECT_EQ(det, 64.0);
  // inverse of [[2, 1, 0], [0, 4, 0], [0, 0, 8]] in column order
  const double expected[9] = {0.5, 0.0, 0.0, -0.125, 0.25, 0.0, 0.0, 0.0, 0.125};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(inverse[i], expected[i]) << i;
  dlclose(handle);
}
