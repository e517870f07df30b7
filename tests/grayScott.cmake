# The Gray-Scott example exercise: its simulation without a window, and the
# program in the real window, driven with xdotool.
add_unit_test(test_grayScott test_grayScott.cpp)
target_link_libraries(test_grayScott PRIVATE gray_scott)
