# Installing the suite (cmake --install, and the Debian package into a scratch root).
# The test command packages its Release build (VOLTWISE_PACKAGE_BUILD), as users get it; by
# default the build the test belongs to.
set(VOLTWISE_PACKAGE_BUILD "${CMAKE_BINARY_DIR}" CACHE PATH "The build the package test installs")
add_test(NAME package_install COMMAND "${CMAKE_SOURCE_DIR}/tools/package_test.sh" "${VOLTWISE_PACKAGE_BUILD}")
set_tests_properties(package_install PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
