# An exercise built in the tree and against the installed package, from the
# same sources: their steps per second side by side. The installed build is
# made by the benchmark itself, from this build's install.
add_field_viewer_exercise(gray_scott_steps gray_scott_steps.cpp)
target_link_libraries(gray_scott_steps PRIVATE gray_scott)

add_executable(bench_exercise_package bench_exercise_package.cpp)
target_link_libraries(bench_exercise_package PRIVATE benchmark::benchmark)
add_dependencies(bench_exercise_package gray_scott_steps)
target_compile_definitions(bench_exercise_package PRIVATE
  CMAKE_COMMAND_PATH="${CMAKE_COMMAND}"
  BUILD_DIR="${CMAKE_BINARY_DIR}"
  IN_TREE_EXERCISE="$<TARGET_FILE:gray_scott_steps>"
  CONSUMER_DIR="${CMAKE_CURRENT_SOURCE_DIR}/package"
  TIMING_SOURCE="${CMAKE_CURRENT_SOURCE_DIR}/gray_scott_steps.cpp"
  SIMULATION_DIR="${PROJECT_SOURCE_DIR}/examples/grayscott")
