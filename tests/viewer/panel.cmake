# The exercise panel: its state and input routing without a display, and a
# heat exercise with a panel in the real window, driven with xdotool. The
# stock viewer's window is compared with pictures of the viewer as it was
# before it had a panel (tests/data/stock_viewer_pictures).
add_unit_test(test_exercisePanel test_exercisePanel.cpp)
target_link_libraries(test_exercisePanel PRIVATE viewer viewer_hooks)

add_python_test(e2e_exercise_panel e2e_exercise_panel.py)
set_property(TEST e2e_exercise_panel APPEND PROPERTY
  ENVIRONMENT "PANEL_EXERCISE=$<TARGET_FILE:panel_exercise>")
add_python_test(e2e_stock_viewer_pictures e2e_stock_viewer_pictures.py)

# The panel's width in the real window, as its lines change length, and its
# kept picture against ImGui's draw data drawn straight (the backend's
# functions are the viewer's).
add_gl_test(gl_panel_width gl_panel_width.cpp ../support/viewerWindowTestMain.cpp)
target_link_libraries(gl_panel_width PRIVATE viewer PkgConfig::IMGUI)
target_include_directories(gl_panel_width PRIVATE ${IMGUI_BACKEND_HEADERS})
