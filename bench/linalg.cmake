# MATRIX products and eigensystem against the bare loops and dgeev_.
add_executable(bench_linalg bench_linalg.cpp)
target_link_libraries(bench_linalg PRIVATE linalg LAPACK::LAPACK benchmark::benchmark)
