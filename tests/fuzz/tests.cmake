# The deck fuzzer's saved reproducers and its seed decks, replayed through
# the same harness in the ordinary build (and so under make test-asan too).
add_executable(test_fuzz_replay
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/deck_harness.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_support.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/binary_harness.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/binary_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_main.cpp)
target_include_directories(test_fuzz_replay PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_fuzz_replay PRIVATE kestova_all GTest::gtest)
target_compile_definitions(test_fuzz_replay PRIVATE
  KESTOVA_FUZZ_FOLDER="${CMAKE_CURRENT_SOURCE_DIR}/fuzz")
gtest_discover_tests(test_fuzz_replay DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" TIMEOUT ${KESTOVA_TEST_TIMEOUT})
