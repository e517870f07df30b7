# The tree under the names of the installed package (FieldViewer::fields,
# ...), add_field_viewer_exercise(), and the install rules:
#   cmake --install build --prefix <prefix>
# puts the libraries in <prefix>/lib/FieldViewer, the headers in
# <prefix>/include/FieldViewer, field_viewer in <prefix>/bin and the package
# configuration in <prefix>/lib/cmake/FieldViewer.
set(FIELD_VIEWER_LIBRARIES common fields movie movie_gl linalg viewer)
# movie_gl (the movie's frame grab from OpenGL) has its sources and header
# in movie/.
set(FIELD_VIEWER_HEADER_FOLDERS common fields movie linalg viewer)
foreach(library ${FIELD_VIEWER_LIBRARIES})
  add_library(FieldViewer::${library} ALIAS ${library})
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/FieldViewerExercise.cmake)

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(FIELD_VIEWER_VERSION 1.0.0)
set(FIELD_VIEWER_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/FieldViewer)

install(TARGETS ${FIELD_VIEWER_LIBRARIES} EXPORT FieldViewerTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/FieldViewer
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/FieldViewer)
install(TARGETS field_viewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Headers include each other by bare name, so they share one folder of
# their own.
foreach(folder ${FIELD_VIEWER_HEADER_FOLDERS})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/FieldViewer
          FILES_MATCHING PATTERN "*.h")
endforeach()
install(EXPORT FieldViewerTargets NAMESPACE FieldViewer:: DESTINATION ${FIELD_VIEWER_CONFIG_DIR})

# Which LAPACK was found ("OpenBLAS" or "Generic"), so that the package
# finds the same one.
if(FIELD_VIEWER_LAPACK_VENDOR STREQUAL "OpenBLAS")
  set(FIELD_VIEWER_PACKAGE_LAPACK_VENDOR OpenBLAS)
else()
  set(FIELD_VIEWER_PACKAGE_LAPACK_VENDOR Generic)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/FieldViewerConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/FieldViewerConfig.cmake
  INSTALL_DESTINATION ${FIELD_VIEWER_CONFIG_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/FieldViewerConfigVersion.cmake
  VERSION ${FIELD_VIEWER_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/FieldViewerConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/FieldViewerConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/FieldViewerExercise.cmake
        DESTINATION ${FIELD_VIEWER_CONFIG_DIR})
