# The viewer's input logic, overlays and keys: unit tests without a display,
# and the real program driven under Xvfb.
add_unit_test(test_viewer_input test_viewer_input.cpp)
target_link_libraries(test_viewer_input PRIVATE viewer)
