# The helpers that the test programs share (testSupport.h).
add_unit_test(test_testSupport test_testSupport.cpp)
