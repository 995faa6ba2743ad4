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
# A checked user folder (the game) follows the first and the last rule, includes no "apps/",
# "tests/", "bench/" or "fuzz/" header, and, when it has floors (folder=floor pairs), each of its
# folders includes only its own headers and those of folders on lower floors. Every broken
# include is listed as file:line, then the step fails.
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

# The floor of the user folder that holds `file` ("game/ui/menus/StartPage.cpp" is in "ui/menus"):
# the longest listed folder that starts its path. Empty when it is in none.
function(floor_of outFolder outFloor user file)
  set(bestFolder "")
  set(bestFloor "")
  foreach(pair IN LISTS VANTOR_LAYER_FLOORS_${user})
    if(NOT pair MATCHES "^([^=]+)=([0-9]+)$")
      continue()
    endif()
    set(folder "${CMAKE_MATCH_1}")
    set(floor "${CMAKE_MATCH_2}")
    string(LENGTH "${folder}" length)
    string(LENGTH "${bestFolder}" bestLength)
    string(FIND "${file}" "${user}/${folder}/" at)
    if(at EQUAL 0 AND length GREATER bestLength)
      set(bestFolder "${folder}")
      set(bestFloor "${floor}")
    endif()
  endforeach()
  set(${outFolder} "${bestFolder}" PARENT_SCOPE)
  set(${outFloor} "${bestFloor}" PARENT_SCOPE)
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

  # Every file of a user with floors lies in a folder that has one.
  if(NOT engineLibrary AND NOT VANTOR_LAYER_FLOORS_${lib} STREQUAL "")
    foreach(file IN LISTS files)
      floor_of(folder floor ${lib} "${file}")
      if(folder STREQUAL "")
        message(NOTICE "${file}: error: ${file} is in no folder with a floor: give its folder one in VANTOR_FLOORS_${lib}")
        math(EXPR broken "${broken} + 1")
      endif()
    endforeach()
  endif()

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
      elseif(NOT engineLibrary AND path MATCHES "^(apps|tests|bench|fuzz)/")
        set(problem "${lib} may not include \"${path}\": the programs, tests and their fixtures are for themselves only")
      elseif(NOT engineLibrary AND NOT VANTOR_LAYER_FLOORS_${lib} STREQUAL "" AND path MATCHES "^${lib}/")
        string(REGEX REPLACE ":[0-9]+$" "" file "${where}")
        floor_of(fromFolder fromFloor ${lib} "${file}")
        floor_of(toFolder toFloor ${lib} "${path}")
        if(fromFolder STREQUAL "")
          # said once for the file, above
        elseif(toFolder STREQUAL "")
          set(problem "${lib}/${fromFolder} may not include \"${path}\", which is in no folder with a floor")
        elseif(NOT toFolder STREQUAL fromFolder AND NOT toFloor LESS fromFloor)
          set(problem "${lib}/${fromFolder} (floor ${fromFloor}) may not include \"${path}\" (${lib}/${toFolder}, floor ${toFloor}): a folder reaches one beside or above it only through the hub")
        endif()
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
  message(FATAL_ERROR "${broken} include(s) break the order of use (see \"Engine layers\" and \"game: the floor plan\" in docs/ARCHITECTURE.md)")
endif()
