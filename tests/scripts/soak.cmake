# Soak: the animated pages for thousands of passes, resident memory measured before and after.
if(TARGET bench_soak)
  add_test(NAME soak_animated_pages COMMAND bench_soak 5000)
  set_tests_properties(soak_animated_pages PROPERTIES TIMEOUT 900)
endif()
