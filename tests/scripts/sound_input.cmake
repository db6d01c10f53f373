# The window's sound input through SDL's disk audio driver under a private X server.
if(TARGET voltwise_sdl)
  add_executable(read_window_text "${CMAKE_SOURCE_DIR}/tests/window/tools/read_window_text.cpp")
  target_link_libraries(read_window_text PRIVATE voltwise_common)
  add_test(NAME window.sound_input
           COMMAND "${CMAKE_SOURCE_DIR}/tests/window/sound_input_test.sh" "${VOLTWISE_SUITE_DIR}"
                   $<TARGET_FILE:read_window_text>)
  set_tests_properties(window.sound_input PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
# The window's counter on a board: the real firmware on the simulated Uno (tests/firmata).
if(TARGET voltwise_sdl)
  add_test(NAME window.board_counter
           COMMAND "${CMAKE_SOURCE_DIR}/tests/firmata/window_counter_test.sh" "${VOLTWISE_SUITE_DIR}"
                   $<TARGET_FILE:read_window_text> "${CMAKE_SOURCE_DIR}/tests/firmata")
  set_tests_properties(window.board_counter PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)
endif()
