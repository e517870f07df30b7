# Scripted runs: the run options, the capture schedule and the run's own
# steps as units; the programs headless (no display) and in the window.
add_unit_test(test_runOptions test_runOptions.cpp)
target_link_libraries(test_runOptions PRIVATE viewer)

add_unit_test(test_CAPTURE_SCHEDULE test_CAPTURE_SCHEDULE.cpp)
target_link_libraries(test_CAPTURE_SCHEDULE PRIVATE viewer)

add_unit_test(test_scriptedRun test_scriptedRun.cpp)
target_link_libraries(test_scriptedRun PRIVATE viewer)
