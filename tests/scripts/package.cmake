# Installing the suite (cmake --install, and the Debian package into a scratch root).
add_test(NAME package_install COMMAND "${CMAKE_SOURCE_DIR}/tools/package_test.sh" "${CMAKE_BINARY_DIR}")
set_tests_properties(package_install PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
