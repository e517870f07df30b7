# The three-float vector, and the viewer's window and display pass.
add_unit_test(test_VEC3F test_VEC3F.cpp)
target_link_libraries(test_VEC3F PRIVATE fields)

add_gl_test(gl_viewer_display gl_viewer_display.cpp viewerWindowTestMain.cpp)
target_link_libraries(gl_viewer_display PRIVATE viewer)

add_test(NAME e2e_window
         COMMAND ${XVFB_RUN} ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_window.py)
set_tests_properties(e2e_window PROPERTIES LABELS e2e TIMEOUT 120
  ENVIRONMENT "FIELD_VIEWER=$<TARGET_FILE:field_viewer>;PYTHONDONTWRITEBYTECODE=1")

add_unit_test(test_viewer_startup test_viewer_startup.cpp)
target_link_libraries(test_viewer_startup PRIVATE viewer)

add_unit_test(test_programEnd test_programEnd.cpp)
target_link_libraries(test_programEnd PRIVATE common)
