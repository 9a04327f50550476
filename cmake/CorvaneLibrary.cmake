# corvane_add_library(NAME LINKDEF file SOURCES ... HEADERS ... [LIBS ...])
# Builds a shared library with a rootcling dictionary generated from HEADERS
# and a rootmap, so that ROOT's interpreter loads the library on first use of
# any of its classes.
#
# The dictionary's precompiled module records the layout of every class its
# headers include, also those of the libraries it links; so the dictionary
# is generated again whenever a header of those libraries changes (the
# headers are kept in the target property CORVANE_DICT_HEADERS).
#
# The dictionary names each header as it is included, relative to the
# library's include directory that holds it, so that an installed dictionary
# finds it in the installed include directory (corvane_install_library).
function(corvane_add_library name)
  cmake_parse_arguments(ARG "" "LINKDEF" "SOURCES;HEADERS;LIBS;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  target_compile_options(${name} PRIVATE ${CORVANE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})

  set(own_headers)
  set(included_names)
  foreach(header ${ARG_HEADERS})
    get_filename_component(path ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND own_headers ${path})
    corvane_included_name(included ${path} ${ARG_INCLUDES})
    list(APPEND included_names ${included})
  endforeach()
  set(linked_headers)
  foreach(lib ${ARG_LIBS})
    if(TARGET ${lib})
      get_property(headers TARGET ${lib} PROPERTY CORVANE_DICT_HEADERS)
      list(APPEND linked_headers ${headers})
    endif()
  endforeach()
  corvane_header_closure(installed "${own_headers}" "${ARG_INCLUDES}")
  set_property(TARGET ${name} PROPERTY CORVANE_INSTALL_HEADERS ${installed})
  # the dictionary records the layouts of what its headers include too
  set(closure_headers)
  foreach(entry ${installed})
    string(REGEX REPLACE "\\|.*" "" path "${entry}")
    list(APPEND closure_headers ${path})
  endforeach()
  set_property(TARGET ${name} PROPERTY CORVANE_DICT_HEADERS ${closure_headers} ${linked_headers})
  # installed libraries find each other beside themselves
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN;${ROOT_LIBRARY_DIR}")

  ROOT_GENERATE_DICTIONARY(G__${name} ${included_names}
                           MODULE ${name}
                           LINKDEF ${ARG_LINKDEF}
                           EXTRA_DEPENDENCIES ${closure_headers} ${linked_headers}
                           NO_CXXMODULE NOINSTALL)
  # the generated dictionary source is not ours to keep warning-free
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/G__${name}.cxx PROPERTIES COMPILE_OPTIONS "-w")
endfunction()

# corvane_included_name(VAR header include-dirs...): the header's name as
# included, relative to the deepest of the directories that holds it; its
# path when none does.
function(corvane_included_name var header)
  set(name ${header})
  set(best "")
  foreach(dir ${ARGN})
    string(LENGTH "${dir}" length)
    string(LENGTH "${best}" best_length)
    string(FIND "${header}" "${dir}/" at)
    if(at EQUAL 0 AND length GREATER best_length)
      file(RELATIVE_PATH name ${dir} ${header})
      set(best ${dir})
    endif()
  endforeach()
  set(${var} ${name} PARENT_SCOPE)
endfunction()

# corvane_header_closure(VAR headers include-dirs): the headers and every
# header of the include directories they include, directly or not, as
# "path|name as included".  A dictionary parses its headers at run time, so
# an install needs the whole closure, not just the headers it names.
function(corvane_header_closure var headers dirs)
  set(queue ${headers})
  set(seen)
  set(result)
  while(queue)
    list(POP_FRONT queue header)
    if(header IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${header})
    corvane_included_name(name ${header} ${dirs})
    if(IS_ABSOLUTE ${name})
      get_filename_component(name ${name} NAME)
    endif()
    list(APPEND result "${header}|${name}")
    file(STRINGS ${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(here ${header} DIRECTORY)
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" included "${line}")
      foreach(dir ${here} ${dirs})
        if(EXISTS ${dir}/${included} AND NOT IS_DIRECTORY ${dir}/${included})
          get_filename_component(found ${dir}/${included} ABSOLUTE)
          # only headers of the library's own directories
          corvane_included_name(found_name ${found} ${dirs})
          if(NOT IS_ABSOLUTE ${found_name})
            list(APPEND queue ${found})
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# corvane_install_library(NAME): installs a library of corvane_add_library
# with its dictionary (.pcm) and rootmap beside it, where the interpreter
# looks for them, and the headers its dictionary parses in the interpreter's
# include directory.
function(corvane_install_library name)
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/lib${name}_rdict.pcm
                ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/lib${name}.rootmap
          DESTINATION ${CMAKE_INSTALL_LIBDIR})
  get_property(headers TARGET ${name} PROPERTY CORVANE_INSTALL_HEADERS)
  foreach(entry ${headers})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 path)
    list(GET entry 1 included)
    get_filename_component(subdir ${included} DIRECTORY)
    install(FILES ${path} DESTINATION ${CORVANE_INSTALL_INCLUDEDIR}/${subdir})
  endforeach()
endfunction()
