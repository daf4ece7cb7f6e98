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
  ./usr/bin/zelmora
  "./usr/libexec/xscreensaver/zelmora -> ../../bin/zelmora"
  ./usr/share/xscreensaver/config/zelmora.xml
  ./usr/share/applications/zelmora.desktop
  ./usr/share/zelmora/zelmora-idle-watch.desktop
  ./usr/share/icons/hicolor/48x48/apps/zelmora.png
  ./usr/share/icons/hicolor/256x256/apps/zelmora.png
  ./usr/share/doc/zelmora/format.md
  ./usr/share/doc/zelmora/README.md)
# The web player goes with the package whenever the tree has one.
if(EXISTS ${SOURCE_DIR}/build-web/player.html)
  list(APPEND expected ./usr/share/zelmora/web/player.html)
endif()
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
foreach(lib libopengl0 libegl-mesa0 libgl1-mesa-dri libglu1-mesa libegl1 libx11-6 libxrandr2 libxi6 libxss1 libglib2.0-0 libwayland-client0 libwayland-egl1 libcurl4 libfreetype6 libfontconfig1 libpng16-16 libgtk-3-0 fonts-liberation)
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

# Installed into a scratch root (a dpkg database of its own), the saver is
# found on the PATH that a session has, as the README's commands need.
set(root ${work}/root)
file(MAKE_DIRECTORY ${root}/var/lib/dpkg/info ${root}/var/lib/dpkg/updates)
file(WRITE ${root}/var/lib/dpkg/status "")
execute_process(COMMAND dpkg --root=${root} --force-depends --force-not-root --force-script-chrootless
                        --log=${work}/dpkg.log -i ${debs}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg could not install the package into ${root} (${rc}):\n${out}\n${err}")
endif()
set(session_path "${root}/usr/local/bin:${root}/usr/bin:${root}/bin")
execute_process(COMMAND env PATH=${session_path} /bin/sh -c "command -v zelmora"
                RESULT_VARIABLE rc OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT found STREQUAL "${root}/usr/bin/zelmora")
  message(FATAL_ERROR "zelmora is not on the PATH after installing (${rc}: '${found}')")
endif()
# XScreenSaver's place runs the same program.
execute_process(COMMAND ${root}/usr/libexec/xscreensaver/zelmora --help RESULT_VARIABLE rc OUTPUT_VARIABLE usage)
string(FIND "${usage}" "usage: zelmora" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the XScreenSaver link does not run zelmora (${rc}):\n${usage}")
endif()

# The menu and autostart entries are valid, start programs on that PATH and
# name the installed gallery.
foreach(entry usr/share/applications/zelmora.desktop usr/share/zelmora/zelmora-idle-watch.desktop)
  find_program(validate desktop-file-validate)
  if(validate)
    execute_process(COMMAND ${validate} ${root}/${entry} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR out MATCHES "error|warning")
      message(FATAL_ERROR "${entry} is not a valid desktop entry:\n${out}")
    endif()
  endif()
  file(STRINGS ${root}/${entry} execs REGEX "^Exec=")
  foreach(exec ${execs})
    string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
    execute_process(COMMAND env PATH=${session_path} /bin/sh -c "command -v ${program}" RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${entry}: '${exec}' starts a program that is not on the PATH")
    endif()
    string(REGEX MATCH "--folder ([^ ]+)" folder "${exec}")
    if(folder AND NOT IS_DIRECTORY ${root}${CMAKE_MATCH_1})
      message(FATAL_ERROR "${entry}: '${exec}' names a folder the package does not install")
    endif()
  endforeach()
endforeach()
file(READ ${root}/usr/share/zelmora/zelmora-idle-watch.desktop autostart)
string(FIND "${autostart}" "Exec=zelmora --idle-watch " at)
if(at EQUAL -1)
  message(FATAL_ERROR "the autostart entry does not start the idle watcher:\n${autostart}")
endif()
message(STATUS "package ${debs} holds every expected file")
