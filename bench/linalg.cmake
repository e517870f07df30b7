# MATRIX products and eigensystem against the bare loops and dgeev_.
add_executable(bench_linalg bench_linalg.cpp)
target_link_libraries(bench_linalg PRIVATE linalg LAPACK::LAPACK benchmark::benchmark)

# The reference LAPACK and BLAS that Debian keeps in subfolders of the
# multiarch library folder, linked by file, for the side-by-side floor of
# eigensystem. Built only where those files exist.
find_library(REFERENCE_LAPACK_LIBRARY NAMES lapack
             PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/lapack NO_DEFAULT_PATH)
find_library(REFERENCE_BLAS_LIBRARY NAMES blas
             PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/blas NO_DEFAULT_PATH)
if(REFERENCE_LAPACK_LIBRARY AND REFERENCE_BLAS_LIBRARY)
  add_executable(bench_linalg_reference bench_linalg_reference.cpp)
  target_link_libraries(bench_linalg_reference PRIVATE
                        ${REFERENCE_LAPACK_LIBRARY} ${REFERENCE_BLAS_LIBRARY} benchmark::benchmark)
  # The program calls no BLAS itself, but it must load the reference BLAS so
  # that LAPACK's own calls find it before the system's alternative.
  target_link_options(bench_linalg_reference PRIVATE "LINKER:--no-as-needed")
  target_compile_definitions(bench_linalg_reference PRIVATE
                             REFERENCE_LAPACK="${REFERENCE_LAPACK_LIBRARY}"
                             REFERENCE_BLAS="${REFERENCE_BLAS_LIBRARY}")
else()
  message(STATUS "Reference LAPACK not found: bench_linalg_reference is not built")
endif()
