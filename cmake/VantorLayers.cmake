# The engine's libraries, one per folder under engine/, and the check that keeps their order of
# use (see "Engine layers" in docs/ARCHITECTURE.md).
#
#   vantor_engine_library(<folder> LAYER <n> [LINKS <libraries>] [INCLUDES <folders>])
#       engine/<folder> (engine/gui with engine/gui/canvas) as the object library vantor_<folder>.
#       It may include its own headers and those of every library of a lower layer.
#   vantor_device_library(<name> FOLDER <folder> FILES <base names> [USES <device libraries>]
#                         [LINKS <libraries>])
#       The files of a folder that need a window, GL or a sound device (Window.h and Window.cpp
#       for "Window"), as the object library vantor_<name>, left out of vantor_<folder>. It may
#       include every device-free library and the device libraries it names.
#   vantor_engine_libraries([CHECK <folder>...])
#       Makes the libraries, the umbrellas vantor_engine (every device-free library, objects
#       included) and vantor_devices (every device library), and the build step vantor_layers
#       that checks each #include of the engine (and of the CHECK folders, as users of the
#       device-free engine) before anything of the engine compiles. Sets VANTOR_ENGINE_LIBRARIES
#       to the device-free libraries. A CHECK folder with floors (the list VANTOR_FLOORS_<folder>
#       of sub-folder=floor) is checked by them as well: a sub-folder includes only its own and
#       lower floors' headers.
#
# Object libraries, so that every component class's registration (a static object in its .cpp)
# is linked into every program.

function(vantor_engine_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LAYER" "LINKS;INCLUDES")
  if(arg_LAYER STREQUAL "")
    message(FATAL_ERROR "vantor_engine_library(${folder}): LAYER is missing")
  endif()
  set_property(GLOBAL APPEND PROPERTY VANTOR_FOLDER_LIBRARIES ${folder})
  set_property(GLOBAL PROPERTY VANTOR_LAYER_OF_${folder} ${arg_LAYER})
  set_property(GLOBAL PROPERTY VANTOR_LINKS_OF_${folder} ${arg_LINKS})
  set_property(GLOBAL PROPERTY VANTOR_INCLUDES_OF_${folder} ${arg_INCLUDES})
endfunction()

function(vantor_device_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "FILES;USES;LINKS")
  set(files "")
  foreach(base IN LISTS arg_FILES)
    set(found FALSE)
    foreach(ext .h .cpp)
      if(EXISTS ${CMAKE_SOURCE_DIR}/engine/${arg_FOLDER}/${base}${ext})
        list(APPEND files engine/${arg_FOLDER}/${base}${ext})
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "vantor_device_library(${name}): engine/${arg_FOLDER}/${base}.h or .cpp does not exist")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VANTOR_DEVICE_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY VANTOR_DEVICE_FILES ${files})
  set_property(GLOBAL PROPERTY VANTOR_FILES_OF_${name} ${files})
  set_property(GLOBAL PROPERTY VANTOR_USES_OF_${name} ${arg_USES})
  set_property(GLOBAL PROPERTY VANTOR_LINKS_OF_${name} ${arg_LINKS})
endfunction()

# The non-test .h and .cpp files under `dir`, relative to the source folder.
function(vantor_layer_files out dir)
  file(GLOB_RECURSE all RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER all EXCLUDE REGEX "Test\\.cpp$")
  list(SORT all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(vantor_engine_libraries)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "CHECK")
  get_property(folders GLOBAL PROPERTY VANTOR_FOLDER_LIBRARIES)
  get_property(devices GLOBAL PROPERTY VANTOR_DEVICE_LIBRARIES)
  get_property(deviceFiles GLOBAL PROPERTY VANTOR_DEVICE_FILES)
  set(table "")
  set(checkedFiles "")

  # What each library is made of and may use.
  foreach(lib IN LISTS folders)
    vantor_layer_files(files engine/${lib})
    if(deviceFiles)
      list(REMOVE_ITEM files ${deviceFiles})
    endif()
    get_property(layer GLOBAL PROPERTY VANTOR_LAYER_OF_${lib})
    set(uses "")
    foreach(other IN LISTS folders)
      get_property(otherLayer GLOBAL PROPERTY VANTOR_LAYER_OF_${other})
      if(otherLayer LESS layer)
        list(APPEND uses ${other})
      endif()
    endforeach()
    set(files_${lib} ${files})
    set(uses_${lib} ${uses})
  endforeach()
  foreach(lib IN LISTS devices)
    get_property(files GLOBAL PROPERTY VANTOR_FILES_OF_${lib})
    get_property(extra GLOBAL PROPERTY VANTOR_USES_OF_${lib})
    set(files_${lib} ${files})
    set(uses_${lib} ${folders} ${extra})
  endforeach()

  foreach(lib IN LISTS folders devices)
    set(sources ${files_${lib}})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(TRANSFORM sources PREPEND ${CMAKE_SOURCE_DIR}/)
    add_library(vantor_${lib} OBJECT ${sources})
    set(deps "")
    foreach(used IN LISTS uses_${lib})
      list(APPEND deps vantor_${used})
    endforeach()
    get_property(links GLOBAL PROPERTY VANTOR_LINKS_OF_${lib})
    get_property(includes GLOBAL PROPERTY VANTOR_INCLUDES_OF_${lib})
    target_link_libraries(vantor_${lib} PUBLIC ${deps} ${links})
    if(includes)
      target_include_directories(vantor_${lib} PUBLIC ${includes})
    endif()
    # Object libraries link nothing: let them compile side by side, after the check.
    set_target_properties(vantor_${lib} PROPERTIES OPTIMIZE_DEPENDENCIES ON)
    add_dependencies(vantor_${lib} vantor_layers)
    list(APPEND checkedFiles ${files_${lib}})
    string(APPEND table "set(VANTOR_LAYER_FILES_${lib} \"${files_${lib}}\")\n")
    string(APPEND table "set(VANTOR_LAYER_USES_${lib} \"${uses_${lib}}\")\n")
  endforeach()

  # Folders outside the engine checked as users of the device-free engine (the game).
  foreach(user IN LISTS arg_CHECK)
    vantor_layer_files(files ${user})
    list(APPEND checkedFiles ${files})
    string(APPEND table "set(VANTOR_LAYER_FILES_${user} \"${files}\")\n")
    string(APPEND table "set(VANTOR_LAYER_USES_${user} \"${folders}\")\n")
    # folder=floor pairs of the user's own folders (VANTOR_FLOORS_<user>), when it has them.
    string(APPEND table "set(VANTOR_LAYER_FLOORS_${user} \"${VANTOR_FLOORS_${user}}\")\n")
  endforeach()

  set(table "# Written by cmake/VantorLayers.cmake; read by cmake/CheckLayers.cmake.
set(VANTOR_LAYER_LIBRARIES \"${folders};${devices}\")
set(VANTOR_LAYER_DEVICE \"${devices}\")
set(VANTOR_LAYER_USERS \"${arg_CHECK}\")
${table}")
  set(tableFile ${CMAKE_BINARY_DIR}/VantorLayerTable.cmake)
  file(WRITE ${tableFile}.new "${table}")
  file(COPY_FILE ${tableFile}.new ${tableFile} ONLY_IF_DIFFERENT)

  set(stamp ${CMAKE_BINARY_DIR}/vantor-layers.checked)
  list(TRANSFORM checkedFiles PREPEND ${CMAKE_SOURCE_DIR}/)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DTABLE=${tableFile}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checkedFiles} ${tableFile} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the engine's layers"
    VERBATIM)
  add_custom_target(vantor_layers DEPENDS ${stamp})

  # The umbrellas: what a program links to get the engine, objects included.
  add_library(vantor_engine INTERFACE)
  add_library(vantor_devices INTERFACE)
  set(engineLibraries "")
  foreach(lib IN LISTS folders)
    list(APPEND engineLibraries vantor_${lib})
    target_link_libraries(vantor_engine INTERFACE vantor_${lib} $<TARGET_OBJECTS:vantor_${lib}>)
  endforeach()
  foreach(lib IN LISTS devices)
    target_link_libraries(vantor_devices INTERFACE vantor_${lib} $<TARGET_OBJECTS:vantor_${lib}>)
  endforeach()
  set(VANTOR_ENGINE_LIBRARIES ${engineLibraries} PARENT_SCOPE)
endfunction()
