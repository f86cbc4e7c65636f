// The device runtime interface of the device side: the real GPU runtime
// when compiled by nvcc (or with KESTOVA_REAL_CUDA for host files of a build
// against it), the host-memory stand-in (device_runtime.h) otherwise.
#pragma once

#if defined(__CUDACC__) || defined(KESTOVA_REAL_CUDA)
#include <cuda_runtime.h>
#else
#include "platform/device_runtime.h"
#endif
