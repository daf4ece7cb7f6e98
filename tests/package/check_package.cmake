# Runs cpack in a scratch copy of the package configuration and checks the
# file list and the declared dependencies of the .deb it makes.
set(work ${BINARY_DIR}/package-test)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND cpack -G DEB -B ${work} --config ${BINARY_DIR}/CPackConfig.cmake
                WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}\n${err}")
endif()
file(GLOB debs ${work}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${work}, found: ${debs}")
endif()
execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
execute_process(COMMAND dpkg-deb -f ${debs} Depends OUTPUT_VARIABLE depends)

set(expected
  ./usr/bin/zlm
  ./usr/libexec/xscreensaver/zelmora
  ./usr/share/xscreensaver/config/zelmora.xml
  ./usr/share/doc/zelmora/format.md
  ./usr/share/doc/zelmora/README.md)
file(GLOB systems RELATIVE ${SOURCE_DIR}/systems ${SOURCE_DIR}/systems/*.zlm)
foreach(system ${systems})
  list(APPEND expected ./usr/share/zelmora/systems/${system})
endforeach()
set(missing "")
foreach(path ${expected})
  string(FIND "${listing}" " ${path}\n" at)
  if(at EQUAL -1)
    list(APPEND missing ${path})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the package lacks: ${missing}\nit holds:\n${listing}")
endif()
foreach(lib libopengl0 libegl-mesa0 libgl1-mesa-dri libglu1-mesa libegl1 libx11-6 libxrandr2 libwayland-client0 libwayland-egl1 libcurl4 libfreetype6 libfontconfig1 libpng16-16 libgtk-3-0 fonts-liberation)
  string(FIND "${depends}" "${lib}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not declare ${lib}; Depends: ${depends}")
  endif()
endforeach()
# XScreenSaver's option file plays the installed gallery by default.
file(MAKE_DIRECTORY ${work}/unpacked)
execute_process(COMMAND dpkg-deb -x ${debs} ${work}/unpacked)
file(READ ${work}/unpacked/usr/share/xscreensaver/config/zelmora.xml xml)
string(FIND "${xml}" "--folder /usr/share/zelmora/systems" at)
if(at EQUAL -1)
  message(FATAL_ERROR "zelmora.xml does not default to the installed gallery:\n${xml}")
endif()
message(STATUS "package ${debs} holds every expected file")
