# add_field_viewer_exercise(<name> <source>...)
#
# An exercise program: its sources define runOnce() and runEverytime() (see
# viewer.h); the viewer library brings main(), the window, the keys and the
# toolkit (fields, movie, linalg), with every system library they need.
# The program is linked against FieldViewer::viewer and FieldViewer::linalg;
# link anything else of your own with target_link_libraries as usual.
function(add_field_viewer_exercise name)
  if(NOT ARGN)
    message(FATAL_ERROR "add_field_viewer_exercise(${name}): no source files given")
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE FieldViewer::viewer FieldViewer::linalg)
endfunction()
