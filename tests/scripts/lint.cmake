# Every check of tools/lint.sh fails on a planted fault of its kind (the test command runs the
# checks themselves on the whole tree before it builds).
add_test(NAME lint.planted_faults
         COMMAND "${CMAKE_SOURCE_DIR}/tests/lint/planted_faults.sh" "${CMAKE_SOURCE_DIR}")
set_tests_properties(lint.planted_faults PROPERTIES LABELS unit TIMEOUT 300)
