# The water column run tests read the particles of the result states back
# with the reader of the output tests.
target_sources(test_particles PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/output/result_database_reader.cpp)
