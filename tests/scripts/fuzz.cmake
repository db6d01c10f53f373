# A short run of each libFuzzer target (a clang build of its own).
add_test(NAME fuzz_short COMMAND "${CMAKE_SOURCE_DIR}/tools/fuzz.sh" 20 "${CMAKE_BINARY_DIR}/fuzz-build")
set_tests_properties(fuzz_short PROPERTIES TIMEOUT 1200 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
