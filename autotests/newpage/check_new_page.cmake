# A page added as docs/item-pages.md says (a new Q_OBJECT class, new files
# under tests/ only) builds and links in an existing build folder with no
# manual step. Builds a small tree with the project's own library function,
# adds a page, builds again and runs the program, which must list the page.
#   -DTEMPLATE=<project folder> -DWORK=<scratch folder> -DLIBRARY=<CorvaneLibrary.cmake> -DGENERATOR=<generator>
function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(COPY ${TEMPLATE}/ DESTINATION ${WORK}/src)
step("configure" ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G ${GENERATOR}
     -DCORVANE_LIBRARY_CMAKE=${LIBRARY} -DCMAKE_BUILD_TYPE=Debug)
step("first build" ${CMAKE_COMMAND} --build ${WORK}/build)

file(WRITE ${WORK}/src/tests/SecondPage.h [=[
#pragma once
#include <QObject>

class SecondPage : public QObject {
    Q_OBJECT
};
]=])
file(WRITE ${WORK}/src/tests/SecondPage.cpp [=[
#include "tests/SecondPage.h"
#include "tests/Pages.h"

static PageRegistration registration([] { return new SecondPage; });
]=])
step("the build after adding a page" ${CMAKE_COMMAND} --build ${WORK}/build)
step("the program" ${WORK}/build/list_pages)
if(NOT step_output MATCHES "FirstPage" OR NOT step_output MATCHES "SecondPage")
  message(FATAL_ERROR "the program lists the pages:\n${step_output}")
endif()
file(REMOVE_RECURSE ${WORK})
