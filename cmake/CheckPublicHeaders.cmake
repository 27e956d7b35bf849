# Fails when a public header of the platform (HEADERS_DIR/*.h) speaks of host paths: the
# suite's programs see device paths only, so std::filesystem belongs in the host's and the
# platform's internal headers. Run by CTest as: cmake -DHEADERS_DIR=<dir> -P <this file>.
file(GLOB headers ${HEADERS_DIR}/*.h)
if(NOT headers)
  message(FATAL_ERROR "no public headers in ${HEADERS_DIR}")
endif()
set(found "")
foreach(header ${headers})
  file(STRINGS ${header} lines REGEX "std::filesystem|#include <filesystem>")
  foreach(line ${lines})
    string(APPEND found "\n  ${header}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "public headers name host paths:${found}")
endif()
