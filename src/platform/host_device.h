// KESTOVA_HOST_DEVICE marks a function that device code calls as well as
// host code: both under nvcc, nothing in the host-emulated build.
#pragma once

#ifndef KESTOVA_HOST_DEVICE
#if defined(__CUDACC__)
#define KESTOVA_HOST_DEVICE __host__ __device__
#else
#define KESTOVA_HOST_DEVICE
#endif
#endif
