# A user-material plug-in that calls the exported element queries; the
# symbols come from the test program that loads it.
add_library(database_element_query_plugin MODULE
  ${CMAKE_CURRENT_LIST_DIR}/plugin/element_query_plugin.c)
set_target_properties(database_element_query_plugin PROPERTIES PREFIX "")
add_dependencies(test_database database_element_query_plugin)
target_compile_definitions(test_database PRIVATE
  ELEMENT_QUERY_PLUGIN="$<TARGET_FILE:database_element_query_plugin>")

# The solver executable itself offers the element queries to plug-ins.
add_test(NAME database_exported_element_queries
  COMMAND sh -c "symbols=$(nm -D --defined-only '$<TARGET_FILE:kestova>') || exit 1; \
for name in ELEMENT_NODES ELEMENT_I2U ELEMENT_NEIGHBOR_LIST IP_COORD ELEMENT_VOLUME \
ELEMENT_INIVOL IP_VOLUME IP_INITIAL_VOLUME; do \
echo \"$symbols\" | grep -qw \"$name\" || { echo \"missing $name\"; exit 1; }; done")
