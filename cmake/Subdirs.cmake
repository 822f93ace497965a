# Adds every sub-folder (two levels deep) of the calling folder that has a CMakeLists.txt, so a new
# unit folder needs no edit of its parent.
file(GLOB _subs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/* ${CMAKE_CURRENT_SOURCE_DIR}/*/*)
list(SORT _subs)
foreach(_d ${_subs})
  if(IS_DIRECTORY ${_d} AND EXISTS ${_d}/CMakeLists.txt)
    add_subdirectory(${_d})
  endif()
endforeach()
