# A board through Web Serial: the site that web.site builds, in headless Chromium, with a
# simulated Uno running StandardFirmata inside the page behind a stand-in navigator.serial
# (tests/web/web_serial.mjs).
if(TARGET voltwise-headless)
  find_program(VOLTWISE_NODE node)
  find_program(VOLTWISE_CHROMIUM chromium)
  if(VOLTWISE_NODE AND VOLTWISE_CHROMIUM)
    add_test(NAME web.serial_board
             COMMAND "${VOLTWISE_NODE}" "${CMAKE_SOURCE_DIR}/tests/web/web_serial.mjs"
                     --site "${CMAKE_BINARY_DIR}/web/site" --firmata "${CMAKE_SOURCE_DIR}/tests/firmata"
                     --chromium "${VOLTWISE_CHROMIUM}" --work "${CMAKE_BINARY_DIR}/web-serial-test")
    set_tests_properties(web.serial_board PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 300 FIXTURES_REQUIRED web_site)
  endif()
endif()
