# One library per subsystem folder; files are picked up by glob so that new
# pages need no build edits.
function(corvane_library name)
  cmake_parse_arguments(L "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.h ${CMAKE_SOURCE_DIR}/${d}/*.ui)
    list(APPEND srcs ${found})
  endforeach()
  # Files named *Plugin.cpp are modules of their own, loaded when needed (below).
  list(FILTER srcs EXCLUDE REGEX "/(main|[^/]*Plugin)\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  # The code generator's step follows the files it saw last and the build's
  # own list files: a page added to the folder would get no moc until that
  # step runs again. The folder's file list, written as a list file of the
  # build (and rewritten only when it changes), makes it run again.
  string(REPLACE ";" "\n#   " listed "${srcs}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_files.cmake)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "# The files of ${name}, as last configured:\n#   ${listed}\n")
  include(${list_file})
endfunction()
