# The suite in a browser: the emscripten build of the site (web.site), typed into in headless
# Chromium and compared with the headless runner's shots, and the site as a web app (offline,
# updates, failures, policy, storage, frames, installability) (tests/web). Skipped when the tools
# are missing.
if(TARGET voltwise-headless)
  set(web_run "${CMAKE_SOURCE_DIR}/tests/web/run.sh" "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
  add_test(NAME web.site COMMAND ${web_run} build)
  set_tests_properties(web.site PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200 FIXTURES_SETUP web_site)
  # What the canvas must show: the picture scaled by the suite's own routine (tests/web/tools).
  add_executable(web_scaled_picture "${CMAKE_SOURCE_DIR}/tests/web/tools/scaled_picture.cpp")
  target_link_libraries(web_scaled_picture PRIVATE voltwise_display)
  add_test(NAME web.matches_headless COMMAND ${web_run} pixels $<TARGET_FILE:web_scaled_picture>)
  add_test(NAME web.app COMMAND ${web_run} app)
  set_tests_properties(web.matches_headless web.app PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 600 FIXTURES_REQUIRED web_site)
endif()
