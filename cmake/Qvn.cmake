# One static library per source folder: qvn_add_library(<name> [RECURSE] LIBS <deps...>) takes every
# .cpp/.h/.qrc of the calling folder, and with RECURSE of its sub-folders too (a subsystem kept in
# folders by role is still one library).
function(qvn_add_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "LIBS" ${ARGN})
  set(_glob GLOB)
  if(ARG_RECURSE)
    set(_glob GLOB_RECURSE)
  endif()
  file(${_glob} _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(ARG_RECURSE)
    # A sub-folder with a CMakeLists.txt of its own is a library of its own.
    file(GLOB_RECURSE _own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(_l ${_own})
      get_filename_component(_d ${_l} DIRECTORY)
      list(FILTER _src EXCLUDE REGEX "^${_d}/")
    endforeach()
  endif()
  if(NOT _src)
    # A unit folder whose first sources have not landed yet still links.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp "")
    set(_src ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  # moc's own dependency list does not notice a file that joined the folder after the first
  # build; forget its stamp whenever the folder's file list changes, so that it looks again.
  set(_listfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  string(JOIN "\n" _list ${_src})
  set(_old "")
  if(EXISTS ${_listfile})
    file(READ ${_listfile} _old)
  endif()
  if(NOT _old STREQUAL _list)
    file(WRITE ${_listfile} "${_list}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Every test program includes <QtTest>, which reads the whole of QtCore: most of compiling a small test. With
# QVN_PRECOMPILED_HEADERS the test programs share one precompiled QtCore, made once. It is off by default because
# ccache, as the project's builds are set up, does not cache a compile that uses one; CI, which starts with an empty
# cache, turns it on. The header holds QtCore alone: QtTest's headers read macros that differ between test programs
# (their build folder, the Qt modules they link), and a precompiled header is used only where those match.
option(QVN_PRECOMPILED_HEADERS "Test programs share a precompiled QtCore" OFF)
if(QVN_PRECOMPILED_HEADERS)
  if(NOT EXISTS ${CMAKE_BINARY_DIR}/qvn_test_pch.cpp)
    file(WRITE ${CMAKE_BINARY_DIR}/qvn_test_pch.cpp "")
  endif()
  add_library(qvn_test_pch OBJECT ${CMAKE_BINARY_DIR}/qvn_test_pch.cpp)
  target_link_libraries(qvn_test_pch PRIVATE Qt6::Core)
  target_precompile_headers(qvn_test_pch PRIVATE <QtCore/QtCore>)
  set_target_properties(qvn_test_pch PROPERTIES AUTOMOC OFF)
endif()

# One Qt Test program per unit or window group, run headless by ctest.
# qvn_add_test(<name> SOURCES <files...> LIBS <deps...>)
function(qvn_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(QVN_PRECOMPILED_HEADERS)
    target_precompile_headers(${name} REUSE_FROM qvn_test_pch)
    # moc's file of a test program is mostly empty (its classes are in the test's source); loading the header
    # would cost it more than it saves.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QVN_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                             QVN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()
