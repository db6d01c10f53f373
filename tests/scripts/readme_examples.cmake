# The README's headless examples (twice, in both orders) and the manual page against the README.
if(TARGET voltwise-headless)
  find_program(VOLTWISE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(VOLTWISE_PYTHON3 python3)
  if(VOLTWISE_PYTHON3)
    add_test(NAME docs.readme
             COMMAND "${VOLTWISE_PYTHON3}" "${CMAKE_SOURCE_DIR}/tests/docs/readme_check.py"
                     "${VOLTWISE_SUITE_DIR}" "${CMAKE_SOURCE_DIR}")
    set_tests_properties(docs.readme PROPERTIES TIMEOUT 600)
  endif()
endif()
