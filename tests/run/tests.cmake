# The keyword reference docs/keywords.md is written by tools/keyword-doc
# from the deck reader's tables and tools/keyword_doc/notes.txt: it must be
# what they give today.
add_test(NAME keyword_reference_is_current
  COMMAND sh -c "\"$<TARGET_FILE:keyword_doc>\" '${PROJECT_SOURCE_DIR}/tools/keyword_doc/notes.txt' \
'${CMAKE_CURRENT_BINARY_DIR}/keywords.md' && cmp -s '${CMAKE_CURRENT_BINARY_DIR}/keywords.md' \
'${PROJECT_SOURCE_DIR}/docs/keywords.md' || { echo 'docs/keywords.md is stale: run tools/keyword-doc'; exit 1; }")
