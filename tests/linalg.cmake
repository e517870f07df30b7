# Dense vectors and matrices, their files and the eigen-decomposition.
add_unit_test(test_VECTOR test_VECTOR.cpp)
target_link_libraries(test_VECTOR PRIVATE linalg)

add_unit_test(test_MATRIX test_MATRIX.cpp)
target_link_libraries(test_MATRIX PRIVATE linalg)

add_unit_test(test_EIGENPAIR test_EIGENPAIR.cpp)
target_link_libraries(test_EIGENPAIR PRIVATE linalg)
