# Builds every plug-in in plugins/ as an Octave MEX file into build/mex/ and,
# where CMake finds MATLAB, as a MATLAB MEX file into build/matlab/.

set(REGIONFUSE_OCTAVE_FOUND OFF)
if(REGIONFUSE_OCTAVE)
  find_program(MKOCTFILE_EXECUTABLE NAMES mkoctfile)
  find_program(OCTAVE_CLI_EXECUTABLE NAMES octave-cli octave)
  if(MKOCTFILE_EXECUTABLE)
    execute_process(COMMAND ${MKOCTFILE_EXECUTABLE} -p OCTINCLUDEDIR
                    OUTPUT_VARIABLE OCTAVE_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _octinc_result)
    if(_octinc_result EQUAL 0 AND EXISTS "${OCTAVE_INCLUDE_DIR}/mex.h")
      set(REGIONFUSE_OCTAVE_FOUND ON)
    endif()
  endif()
  if(REGIONFUSE_OCTAVE_FOUND)
    message(STATUS "Octave MEX headers: ${OCTAVE_INCLUDE_DIR}")
  else()
    message(WARNING "Octave's mex.h was not found (install octave-dev): no Octave plug-ins are built")
  endif()
endif()

# regionfuse_add_octave_mex(name [SOURCE file] [OUTPUT_DIRECTORY dir]
# [LIBRARIES targets...]): a plug-in of plugins/ into build/mex/ by default;
# the segmentation's entry names its own source, folder and library.
function(regionfuse_add_octave_mex name)
  cmake_parse_arguments(MEX "" "SOURCE;OUTPUT_DIRECTORY" "LIBRARIES" ${ARGN})
  if(NOT MEX_SOURCE)
    set(MEX_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/plugins/${name}.cpp)
  endif()
  if(NOT MEX_OUTPUT_DIRECTORY)
    set(MEX_OUTPUT_DIRECTORY ${REGIONFUSE_MEX_DIR})
  endif()
  add_library(${name}_octave MODULE ${MEX_SOURCE})
  target_include_directories(${name}_octave PRIVATE ${OCTAVE_INCLUDE_DIR})
  target_link_libraries(${name}_octave PRIVATE regionfuse_core ${MEX_LIBRARIES})
  target_compile_definitions(${name}_octave PRIVATE REGIONFUSE_OCTAVE_HOST)
  # mexFunction is the one export; the host resolves the mx* symbols at load.
  set_target_properties(${name}_octave PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${MEX_OUTPUT_DIRECTORY}
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

set(REGIONFUSE_MATLAB_FOUND OFF)
if(REGIONFUSE_MATLAB)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
  if(Matlab_FOUND)
    set(REGIONFUSE_MATLAB_FOUND ON)
    message(STATUS "MATLAB found at ${Matlab_ROOT_DIR}: building MATLAB MEX files too")
  endif()
endif()

foreach(plugin IN LISTS REGIONFUSE_PLUGINS)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/plugins/${plugin}.cpp)
    continue()
  endif()
  if(REGIONFUSE_OCTAVE_FOUND)
    regionfuse_add_octave_mex(${plugin})
  endif()
  if(REGIONFUSE_MATLAB_FOUND)
    matlab_add_mex(NAME ${plugin}_matlab SRC ${CMAKE_CURRENT_SOURCE_DIR}/plugins/${plugin}.cpp
                   OUTPUT_NAME ${plugin} R2017b)
    target_link_libraries(${plugin}_matlab regionfuse_core)
    set_target_properties(${plugin}_matlab PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/matlab RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/matlab)
  endif()
endforeach()
