# Checks that every include of the layers points down:
#   platform and tools -> saver -> render, engine -> files -> model
# A layer may include its own headers and those of the layers below it, and
# of system headers only the C++ standard library's (and render/ OpenGL and
# GLU): X11, EGL, Wayland, GTK, libcurl, POSIX, windows.h and platform/ stay in
# platform/ and tools/.
#
#   cmake -DROOT=<source tree> -P check_includes.cmake
#
# Prints each include that breaks the rule as "path:line: text (why)" and a
# count, and fails when there is any.
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "check_includes: pass -DROOT=<source tree>")
endif()

# The project folders each layer may include from.
set(allowed_model model)
set(allowed_files model files)
set(allowed_engine model files engine)
set(allowed_render model files engine render)
set(allowed_saver model files engine render saver)
# System headers besides the standard library's.
set(system_render "GL/gl.h" "GL/glu.h")

set(violations 0)
foreach(layer model files engine render saver)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  list(SORT sources)
  foreach(source ${sources})
    # One list element a line. A CMake list does not split at a ";" inside
    # square brackets or after a backslash, so a line with an unbalanced "["
    # (a "[0, 1)" in a comment) or ending in "\" would swallow the lines
    # after it: these characters are replaced while the text is split into
    # lines and put back in the message.
    file(READ ${ROOT}/${source} text)
    string(REPLACE "\\" "<bs>" text "${text}")
    string(REPLACE ";" "<sc>" text "${text}")
    string(REPLACE "[" "<ob>" text "${text}")
    string(REPLACE "]" "<cb>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
        continue()
      endif()
      set(kind ${CMAKE_MATCH_1})
      set(header ${CMAKE_MATCH_2})
      set(why "")
      if(kind STREQUAL "\"")
        string(REGEX MATCH "^[^/]*" top "${header}")
        if(NOT header MATCHES "/")
          set(why "no layer folder")
        elseif(NOT top IN_LIST allowed_${layer})
          string(REPLACE ";" "/, " below "${allowed_${layer}}/")
          set(why "${layer}/ may include only ${below}")
        endif()
      elseif(NOT header MATCHES "^[a-z_]+$" AND NOT header IN_LIST system_${layer})
        # The standard library's headers have no extension and no folder.
        set(why "not a standard C++ header")
      endif()
      if(why)
        string(STRIP "${line}" text)
        string(REPLACE "<ob>" "[" text "${text}")
        string(REPLACE "<cb>" "]" text "${text}")
        string(REPLACE "<sc>" ";" text "${text}")
        string(REPLACE "<bs>" "\\" text "${text}")
        message("${source}:${number}: ${text} (${why})")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} includes break the layering")
endif()
message("check_includes: every include of model, files, engine, render and saver points down")
