# The README's key tables are the pages' own: tools/key_tables.cpp makes them again and compares.
add_test(NAME readme.key_tables
  COMMAND voltwise-key-tables --check "${CMAKE_SOURCE_DIR}/README.md" "${VOLTWISE_SUITE_DIR}")
