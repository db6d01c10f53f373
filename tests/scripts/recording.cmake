# Animated GIF recordings decoded by Pillow (Debian's python3-pil), a decoder independent of the
# writer, and compared with the headless runner's shots. Skipped when Pillow is missing.
if(TARGET voltwise-headless)
  find_program(VOLTWISE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(VOLTWISE_PYTHON3 python3)
  if(VOLTWISE_PYTHON3)
    add_test(NAME recording.gif_decodes
             COMMAND "${VOLTWISE_PYTHON3}" "${CMAKE_SOURCE_DIR}/tests/recording/gif_check.py"
                     "${VOLTWISE_SUITE_DIR}" "${CMAKE_SOURCE_DIR}")
    set_tests_properties(recording.gif_decodes PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endif()
endif()
