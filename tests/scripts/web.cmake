# The suite in a browser: the emscripten build of the site, typed into in headless Chromium and
# compared with the headless runner's shots (tests/web). Skipped when the tools are missing.
if(TARGET voltwise-headless)
  add_test(NAME web.matches_headless
           COMMAND "${CMAKE_SOURCE_DIR}/tests/web/run.sh" "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
  set_tests_properties(web.matches_headless PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200)
endif()
