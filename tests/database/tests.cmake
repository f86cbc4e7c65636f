# A user-material plug-in that calls the exported element queries.
kestova_test_plugin(database database_element_query_plugin
  ${CMAKE_CURRENT_LIST_DIR}/plugin/element_query_plugin.c ELEMENT_QUERY_PLUGIN)

# The solver executable itself offers the element queries to plug-ins.
kestova_exported_symbols_test(database_exported_element_queries
  ELEMENT_NODES ELEMENT_I2U ELEMENT_NEIGHBOR_LIST IP_COORD ELEMENT_VOLUME
  ELEMENT_INIVOL IP_VOLUME IP_INITIAL_VOLUME)
