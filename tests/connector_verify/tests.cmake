# The single-point material driver's one-element model, for the unit tests
# of the element phases that run beside the verification decks.
target_link_libraries(test_connector_verify PRIVATE kestova_material_driver)
