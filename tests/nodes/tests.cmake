# The run tests of the nodal update read node vectors back from the result
# database with the reader of the output tests.
target_sources(test_nodes PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/output/result_database_reader.cpp)
