# Every module variable of the shared run state (src/state) says who writes
# it and when (tools/state-writers); a second test runs the check on small
# fixture headers, where a variable without its writers must fail it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME state_writers_check
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/state-writers)
add_test(NAME state_writers_fixture
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/state_writers_test.py
          ${PROJECT_SOURCE_DIR}/tools/state-writers)
