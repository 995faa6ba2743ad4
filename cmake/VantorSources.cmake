# vantor_sources(OUT dir): the .cpp files under dir, without the tests that sit beside them.
function(vantor_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER all EXCLUDE REGEX "Test\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# vantor_tests(OUT dir): the tests (*Test.cpp) under dir.
function(vantor_tests out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*Test.cpp)
  set(${out} ${all} PARENT_SCOPE)
endfunction()
