# The browser's sound input: Chromium's fake microphone playing a tone into the site that
# web.site builds (tests/web/sound_input.mjs).
if(TARGET voltwise-headless)
  find_program(VOLTWISE_NODE node)
  find_program(VOLTWISE_CHROMIUM chromium)
  if(VOLTWISE_NODE AND VOLTWISE_CHROMIUM)
    add_test(NAME web.sound_input
             COMMAND "${VOLTWISE_NODE}" "${CMAKE_SOURCE_DIR}/tests/web/sound_input.mjs"
                     --site "${CMAKE_BINARY_DIR}/web/site" --chromium "${VOLTWISE_CHROMIUM}"
                     --work "${CMAKE_BINARY_DIR}/web-sound-test")
    set_tests_properties(web.sound_input PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 300 FIXTURES_REQUIRED web_site)
  endif()
endif()
