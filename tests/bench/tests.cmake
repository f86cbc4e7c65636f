# Kernel benchmarks (Google Benchmark), built only for make bench.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(element_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/element_bench.cpp)
  target_include_directories(element_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(element_bench PRIVATE kestova_all benchmark::benchmark)
endif()

# The deck read alone, without the model set-up (make bench).
add_executable(deck_read_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/deck_read_bench.cpp)
target_include_directories(deck_read_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(deck_read_bench PRIVATE kestova_all)

# The emulated kernel launcher and the cache of device blocks (make bench).
if(benchmark_FOUND)
  set(launcher_bench_sources ${CMAKE_CURRENT_LIST_DIR}/gpu_launcher_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/launcher_bench_kernels.cu)
  kestova_device_files_as_cxx(launcher_bench_sources)
  add_executable(gpu_launcher_bench EXCLUDE_FROM_ALL ${launcher_bench_sources})
  target_link_libraries(gpu_launcher_bench PRIVATE kestova_all benchmark::benchmark)
endif()

# The nodal vectors and force gathering of the GPU solver (make bench).
if(benchmark_FOUND)
  add_executable(gpu_nodal_vector_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gpu_nodal_vector_bench.cpp)
  target_link_libraries(gpu_nodal_vector_bench PRIVATE kestova_all benchmark::benchmark)
endif()

# Device kernels on the emulated device (make bench).
if(benchmark_FOUND)
  add_executable(gpu_kernel_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gpu_kernel_bench.cpp)
  target_link_libraries(gpu_kernel_bench PRIVATE kestova_all benchmark::benchmark)
endif()

# The device stress job with the hypoelastic test unit (make bench).
if(benchmark_FOUND)
  add_executable(gpu_stress_job_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gpu_stress_job_bench.cpp)
  target_link_libraries(gpu_stress_job_bench PRIVATE kestova_all benchmark::benchmark)
endif()

# The element jobs of a linear hexahedron block on emulated devices (make bench).
if(benchmark_FOUND)
  add_executable(gpu_element_jobs_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gpu_element_jobs_bench.cpp)
  target_link_libraries(gpu_element_jobs_bench PRIVATE kestova_all benchmark::benchmark)
endif()

# The reactive explosive's device unit on 10^6 points (make bench).
if(benchmark_FOUND)
  add_executable(gpu_explosive_unit_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gpu_explosive_unit_bench.cpp)
  target_link_libraries(gpu_explosive_unit_bench PRIVATE kestova_all benchmark::benchmark)
endif()

# The metal and Johnson-Cook device units on 10^6 points (make bench).
if(benchmark_FOUND)
  add_executable(gpu_metal_units_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gpu_metal_units_bench.cpp)
  target_link_libraries(gpu_metal_units_bench PRIVATE kestova_all benchmark::benchmark)
endif()

# The granular cap, fabric and field Johnson-Cook device units on 10^6
# points (make bench).
if(benchmark_FOUND)
  add_executable(gpu_units_b_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gpu_units_b_bench.cpp)
  target_link_libraries(gpu_units_b_bench PRIVATE kestova_all benchmark::benchmark)
endif()

# The foam, HSS and 2018 concrete device units on 10^6 points (make bench).
if(benchmark_FOUND)
  add_executable(gpu_units_c_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/gpu_units_c_bench.cpp)
  target_link_libraries(gpu_units_c_bench PRIVATE kestova_all benchmark::benchmark)
endif()
