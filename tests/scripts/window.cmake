# The real window under a private X server, checked against the headless shot of the same keys.
if(TARGET voltwise_sdl)
  if(TARGET test_window)
    target_link_libraries(test_window PRIVATE voltwise_sdl)
  endif()

  add_executable(window_shot_compare "${CMAKE_SOURCE_DIR}/tests/window/tools/compare_window_shot.cpp")
  target_link_libraries(window_shot_compare PRIVATE voltwise_common)
  add_test(NAME window.matches_headless
           COMMAND "${CMAKE_SOURCE_DIR}/tests/window/window_test.sh" "${VOLTWISE_SUITE_DIR}"
                   $<TARGET_FILE:window_shot_compare>)
  set_tests_properties(window.matches_headless PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  add_test(NAME window.pictures_and_title
           COMMAND "${CMAKE_SOURCE_DIR}/tests/window/pictures_and_title_test.sh" "${VOLTWISE_SUITE_DIR}")
  set_tests_properties(window.pictures_and_title PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
