# The engine's order of use, checked on every #include before the engine compiles (the build
# step vantor_layers; see cmake/VantorLayers.cmake). Run as
#   cmake -DSOURCE_DIR=<source folder> -DTABLE=<build>/VantorLayerTable.cmake -P CheckLayers.cmake
#
# A file of an engine library may include
#   - "engine/..." headers of its own library and of the libraries it may use;
#   - no "game/", "apps/", "tests/", "bench/" or "fuzz/" header, and no engine file that is in no
#     library (a test fixture);
#   - a window, GL or sound-device header (<SDL...>, <GL/...>, <GLES...>, <AL/...>, ImGui's
#     backends) only when it is a device library.
# A checked user folder (the game) follows the first and the last rule. Every broken include
# is listed as file:line, then the step fails.
cmake_minimum_required(VERSION 3.25)
include(${TABLE})

foreach(lib IN LISTS VANTOR_LAYER_LIBRARIES)
  foreach(file IN LISTS VANTOR_LAYER_FILES_${lib})
    set(VANTOR_OWNER_${file} ${lib})
  endforeach()
endforeach()

# "nothing" for an empty list, else the names with commas.
function(layer_names out list)
  if(list STREQUAL "")
    set(${out} "nothing" PARENT_SCOPE)
  else()
    string(REPLACE ";" ", " names "${list}")
    set(${out} "${names}" PARENT_SCOPE)
  endif()
endfunction()

layer_names(deviceNames "${VANTOR_LAYER_DEVICE}")
set(broken 0)
foreach(lib IN LISTS VANTOR_LAYER_LIBRARIES VANTOR_LAYER_USERS)
  set(files ${VANTOR_LAYER_FILES_${lib}})
  if(files STREQUAL "")
    continue()
  endif()
  set(engineLibrary TRUE)
  if(lib IN_LIST VANTOR_LAYER_USERS)
    set(engineLibrary FALSE)
  endif()
  set(deviceLibrary FALSE)
  if(lib IN_LIST VANTOR_LAYER_DEVICE)
    set(deviceLibrary TRUE)
  endif()
  layer_names(mayUse "${VANTOR_LAYER_USES_${lib}}")

  # file:line:#include "path" for every include of the library's files.
  execute_process(
    COMMAND grep -nHoE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<][^\">]+[\">]" ${files}
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE found
    RESULT_VARIABLE status)
  if(status GREATER 1)
    message(FATAL_ERROR "the layer check could not read the files of ${lib}")
  endif()
  string(REPLACE "\n" ";" found "${found}")

  foreach(entry IN LISTS found)
    if(NOT entry MATCHES "^([^:]+):([0-9]+):[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]$")
      continue()
    endif()
    set(where "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
    set(quoted "${CMAKE_MATCH_3}")
    set(path "${CMAKE_MATCH_4}")
    set(problem "")
    if(quoted STREQUAL "\"")
      if(path MATCHES "^engine/")
        set(owner "${VANTOR_OWNER_${path}}")
        if(owner STREQUAL "")
          if(EXISTS ${SOURCE_DIR}/${path})
            set(problem "${lib} may not include \"${path}\", which is in no engine library (tests and their fixtures are for tests only)")
          endif()
        elseif(NOT owner STREQUAL lib AND NOT owner IN_LIST VANTOR_LAYER_USES_${lib})
          set(problem "${lib} may not include \"${path}\" (${owner}); ${lib} may use ${mayUse}")
        endif()
      elseif(engineLibrary AND path MATCHES "^(game|apps|tests|bench|fuzz)/")
        set(problem "${lib} may not include \"${path}\": the engine never includes the game, the programs or the tests")
      endif()
    elseif(NOT deviceLibrary AND path MATCHES "^(SDL|GL/|GLES[0-9]*/|AL/|backends/imgui_impl_)")
      set(problem "${lib} runs without a window or sound device and may not include <${path}>; only the device libraries (${deviceNames}) may")
    endif()
    if(NOT problem STREQUAL "")
      message(NOTICE "${where}: error: ${problem}")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

if(broken GREATER 0)
  message(FATAL_ERROR "${broken} include(s) break the engine's order of use (see \"Engine layers\" in docs/ARCHITECTURE.md)")
endif()
