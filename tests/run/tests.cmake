# The keyword reference docs/keywords.md is written by tools/keyword-doc
# from the deck reader's tables, tools/keyword_doc/fields.txt and
# tools/keyword_doc/notes.txt: it must be what they give today.
add_test(NAME keyword_reference_is_current
  COMMAND sh -c "\"$<TARGET_FILE:keyword_doc>\" '${PROJECT_SOURCE_DIR}/tools/keyword_doc/notes.txt' \
'${PROJECT_SOURCE_DIR}/tools/keyword_doc/fields.txt' '${CMAKE_CURRENT_BINARY_DIR}/keywords.md' && cmp -s '${CMAKE_CURRENT_BINARY_DIR}/keywords.md' \
'${PROJECT_SOURCE_DIR}/docs/keywords.md' || { echo 'docs/keywords.md is stale: run tools/keyword-doc'; exit 1; }")

# Every field of every keyword the reader accepts has a name and a meaning in
# the field table of the reference.
add_test(NAME keyword_reference_names_every_field
  COMMAND keyword_doc --check ${PROJECT_SOURCE_DIR}/tools/keyword_doc/notes.txt
    ${PROJECT_SOURCE_DIR}/tools/keyword_doc/fields.txt)

# The material decks run on the host and on an emulated device and are
# compared by the comparison tool of host and device runs.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
target_compile_definitions(test_run PRIVATE PYTHON3="${Python3_EXECUTABLE}"
  HOST_DEVICE_COMPARE="${PROJECT_SOURCE_DIR}/tools/host-device-compare")
