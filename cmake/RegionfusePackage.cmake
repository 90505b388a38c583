# Help files beside the MEX files, the Octave package tarball, install rules
# and the tests that install the package and run build_mex.m.
#
# The version is the one of project(); the date of that version is kept here.

set(REGIONFUSE_RELEASE_DATE 2026-12-18)

include(GNUInstallDirs)

file(GLOB REGIONFUSE_HELP_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/inst/*.m)

# Octave and MATLAB read the help of a MEX file from the .m file of the same
# name in the same folder, so each build folder gets a copy.
function(regionfuse_copy_help target dir)
  set(_copies)
  foreach(help IN LISTS REGIONFUSE_HELP_FILES)
    get_filename_component(_name ${help} NAME)
    add_custom_command(OUTPUT ${dir}/${_name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${help} ${dir}/${_name}
                       DEPENDS ${help} VERBATIM)
    list(APPEND _copies ${dir}/${_name})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${_copies})
endfunction()

if(REGIONFUSE_OCTAVE_FOUND)
  regionfuse_copy_help(regionfuse_help_octave ${REGIONFUSE_MEX_DIR})
endif()
if(REGIONFUSE_MATLAB_FOUND)
  regionfuse_copy_help(regionfuse_help_matlab ${CMAKE_BINARY_DIR}/matlab)
endif()

# --- Octave package: build/regionfuse-<version>.tar.gz ---------------------
# pkg install unpacks it, runs make in src/ (which writes the MEX files into
# inst/ beside the help files) and copies inst/ into the package folder.
set(REGIONFUSE_PKG_NAME regionfuse-${regionfuse_VERSION})
set(REGIONFUSE_PKG_TARBALL ${CMAKE_BINARY_DIR}/${REGIONFUSE_PKG_NAME}.tar.gz)
set(_pkg_stage ${CMAKE_BINARY_DIR}/octave-pkg)
set(_pkg_top ${_pkg_stage}/${REGIONFUSE_PKG_NAME})
set(_pkg_generated ${CMAKE_BINARY_DIR}/octave-pkg-generated)

string(REPLACE ";" " " REGIONFUSE_PLUGINS_MAKE "${REGIONFUSE_PLUGINS}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/octave/DESCRIPTION.in ${_pkg_generated}/DESCRIPTION @ONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/octave/Makefile.in ${_pkg_generated}/Makefile @ONLY)

# INDEX: each heading once, in the order of the list, with its plug-ins.
set(_index "regionfuse >> Region merging for video segmentation\n")
set(_headings ${REGIONFUSE_PLUGIN_HEADINGS})
list(REMOVE_DUPLICATES _headings)
foreach(heading IN LISTS _headings)
  string(APPEND _index "${heading}\n")
  foreach(plugin heading_of IN ZIP_LISTS REGIONFUSE_PLUGINS REGIONFUSE_PLUGIN_HEADINGS)
    if(heading_of STREQUAL heading)
      string(APPEND _index " ${plugin}\n")
    endif()
  endforeach()
endforeach()
file(CONFIGURE OUTPUT ${_pkg_generated}/INDEX CONTENT "${_index}" @ONLY)

set(_pkg_plugin_sources)
foreach(plugin IN LISTS REGIONFUSE_PLUGINS)
  list(APPEND _pkg_plugin_sources ${CMAKE_CURRENT_SOURCE_DIR}/plugins/${plugin}.cpp)
endforeach()
file(GLOB _pkg_plugin_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plugins/*.hpp)
file(GLOB _pkg_core_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/core/regionfuse/*.hpp)
set(_pkg_inputs
  ${_pkg_generated}/DESCRIPTION ${_pkg_generated}/Makefile
  ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${_pkg_generated}/INDEX
  ${REGIONFUSE_HELP_FILES} ${_pkg_plugin_sources} ${_pkg_plugin_headers} ${_pkg_core_headers})

# The sources keep their layout under src/, so <regionfuse/x.hpp> resolves
# through -Icore.
add_custom_command(
  OUTPUT ${REGIONFUSE_PKG_TARBALL}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_pkg_top}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_pkg_top}/inst ${_pkg_top}/src/plugins ${_pkg_top}/src/core/regionfuse
  COMMAND ${CMAKE_COMMAND} -E copy ${_pkg_generated}/DESCRIPTION ${_pkg_generated}/INDEX ${_pkg_top}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${_pkg_top}/COPYING
  COMMAND ${CMAKE_COMMAND} -E copy ${REGIONFUSE_HELP_FILES} ${_pkg_top}/inst
  COMMAND ${CMAKE_COMMAND} -E copy ${_pkg_generated}/Makefile ${_pkg_top}/src/Makefile
  COMMAND ${CMAKE_COMMAND} -E copy ${_pkg_plugin_sources} ${_pkg_plugin_headers} ${_pkg_top}/src/plugins
  COMMAND ${CMAKE_COMMAND} -E copy ${_pkg_core_headers} ${_pkg_top}/src/core/regionfuse
  COMMAND ${CMAKE_COMMAND} -E chdir ${_pkg_stage}
          ${CMAKE_COMMAND} -E tar czf ${REGIONFUSE_PKG_TARBALL} --format=gnutar --mtime=${REGIONFUSE_RELEASE_DATE}
          ${REGIONFUSE_PKG_NAME}
  DEPENDS ${_pkg_inputs}
  COMMENT "Octave package ${REGIONFUSE_PKG_NAME}.tar.gz"
  VERBATIM)
# Part of the default build, so that the package test finds it after `make`.
add_custom_target(octave-pkg ALL DEPENDS ${REGIONFUSE_PKG_TARBALL})

# --- install ---------------------------------------------------------------
# <prefix>/lib/regionfuse/octave (and .../matlab): the MEX files with their
# help files; add that folder to the path.
set(REGIONFUSE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/regionfuse CACHE STRING
    "Folder under the install prefix for the MEX files and their help")
foreach(plugin IN LISTS REGIONFUSE_PLUGINS)
  if(TARGET ${plugin}_octave)
    install(TARGETS ${plugin}_octave LIBRARY DESTINATION ${REGIONFUSE_INSTALL_DIR}/octave)
  endif()
  if(TARGET ${plugin}_matlab)
    install(TARGETS ${plugin}_matlab LIBRARY DESTINATION ${REGIONFUSE_INSTALL_DIR}/matlab
                                     RUNTIME DESTINATION ${REGIONFUSE_INSTALL_DIR}/matlab)
  endif()
endforeach()
if(REGIONFUSE_OCTAVE_FOUND)
  install(FILES ${REGIONFUSE_HELP_FILES} DESTINATION ${REGIONFUSE_INSTALL_DIR}/octave)
endif()
if(REGIONFUSE_MATLAB_FOUND)
  install(FILES ${REGIONFUSE_HELP_FILES} DESTINATION ${REGIONFUSE_INSTALL_DIR}/matlab)
endif()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- tests -----------------------------------------------------------------
# Both build the plug-ins with mkoctfile in a folder of their own: the
# package through pkg install into a temporary prefix, and build_mex.m.
if(REGIONFUSE_TESTS AND REGIONFUSE_OCTAVE_FOUND AND OCTAVE_CLI_EXECUTABLE)
  find_program(REGIONFUSE_MAKE_EXECUTABLE NAMES make gmake)
  set(_octave_flags --no-gui --norc --no-history --quiet --no-window-system)
  set(_harness ${CMAKE_CURRENT_SOURCE_DIR}/tests/octave/harness)
  set(_package_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/octave/package)
  foreach(test_name IN ITEMS test_octave_package test_build_mex)
    if(test_name STREQUAL test_octave_package AND NOT REGIONFUSE_MAKE_EXECUTABLE)
      continue()
    endif()
    add_test(NAME octave.${test_name}
             COMMAND ${OCTAVE_CLI_EXECUTABLE} ${_octave_flags}
                     --eval "addpath('${_harness}'); addpath('${_package_tests}'); exit(run_octave_test('${test_name}'));")
    set_tests_properties(octave.${test_name} PROPERTIES
      TIMEOUT 600
      ENVIRONMENT "REGIONFUSE_OCTAVE_PKG=${REGIONFUSE_PKG_TARBALL};REGIONFUSE_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}")
  endforeach()
endif()
