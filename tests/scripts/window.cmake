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
  set_tests_properties(window.matches_headless PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  add_test(NAME window.pictures_and_title
           COMMAND "${CMAKE_SOURCE_DIR}/tests/window/pictures_and_title_test.sh" "${VOLTWISE_SUITE_DIR}")
  set_tests_properties(window.pictures_and_title PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

  # A page waiting for a key sleeps; the bench's clock keeps readings true in real time.
  add_test(NAME window.idle COMMAND "${CMAKE_SOURCE_DIR}/tests/window/idle_cpu.sh" "${VOLTWISE_SUITE_DIR}")
  set_tests_properties(window.idle PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
  # Lessons, F8's data and pauses among the keys, against the headless runner.
  add_test(NAME window.classroom
           COMMAND "${CMAKE_SOURCE_DIR}/tests/window/classroom_test.sh" "${VOLTWISE_SUITE_DIR}"
                   $<TARGET_FILE:window_shot_compare>)
  set_tests_properties(window.classroom PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
  add_test(NAME window.pause COMMAND "${CMAKE_SOURCE_DIR}/tests/window/pause_test.sh" "${VOLTWISE_SUITE_DIR}")
  set_tests_properties(window.pause PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
  if(VOLTWISE_BENCH)
    add_test(NAME window.pacing
             COMMAND "${CMAKE_SOURCE_DIR}/tests/window/pacing_test.sh" $<TARGET_FILE:bench_window_pacing>)
    set_tests_properties(window.pacing PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endif()
endif()
