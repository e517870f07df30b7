# add_field_viewer_exercise(<name> <source>...)
#
# An exercise program: its sources define the hooks it needs (runOnce,
# runEverytime, ...; see viewer.h); the viewer library brings main(), the
# window, the keys and the toolkit (fields, movie, linalg), with every system
# library they need. The program is linked against FieldViewer::viewer and
# FieldViewer::linalg; link anything else of your own with
# target_link_libraries as usual.
#
# The program is compiled as the toolkit is: -ffp-contract=off always (no
# fused multiply-adds, so results do not depend on the machine), and, when
# the project sets no build type, -O3, so that an exercise built with no
# options runs as fast as in the toolkit's own Release build. A build type
# of the project's own (-DCMAKE_BUILD_TYPE=Debug, ...) keeps its flags.
function(add_field_viewer_exercise name)
  if(NOT ARGN)
    message(FATAL_ERROR "add_field_viewer_exercise(${name}): no source files given")
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE FieldViewer::viewer FieldViewer::linalg)
  target_compile_options(${name} PRIVATE -ffp-contract=off)
  get_property(multiConfig GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(NOT CMAKE_BUILD_TYPE AND NOT multiConfig)
    target_compile_options(${name} PRIVATE -O3)
  endif()
endfunction()
