# The launcher of an installed suite (cmake --install to a scratch prefix).
add_test(NAME launcher COMMAND "${CMAKE_SOURCE_DIR}/tools/launcher_test.sh" "${CMAKE_BINARY_DIR}")
set_tests_properties(launcher PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
