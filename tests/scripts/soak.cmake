# Soak: the animated pages for thousands of passes, resident memory measured before and after.
# Under the sanitizers freed memory is normally held back in quarantine, which would read as
# growth; the soak run turns that off (leaks are still reported at exit).
if(TARGET bench_soak)
  add_test(NAME soak_animated_pages COMMAND bench_soak 5000)
  set_tests_properties(soak_animated_pages PROPERTIES TIMEOUT 900
    ENVIRONMENT "ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=1")
endif()
