# The arithmetic of both field classes against plain loops, bit for bit.
add_unit_test(test_field_arithmetic test_field_arithmetic.cpp)
target_link_libraries(test_field_arithmetic PRIVATE fields)
