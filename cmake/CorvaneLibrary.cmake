# corvane_add_library(NAME LINKDEF file SOURCES ... HEADERS ... [LIBS ...])
# Builds a shared library with a rootcling dictionary generated from HEADERS
# and a rootmap, so that ROOT's interpreter loads the library on first use of
# any of its classes.
#
# The dictionary's precompiled module records the layout of every class its
# headers include, also those of the libraries it links; so the dictionary
# is generated again whenever a header of those libraries changes (the
# headers are kept in the target property CORVANE_DICT_HEADERS).
function(corvane_add_library name)
  cmake_parse_arguments(ARG "" "LINKDEF" "SOURCES;HEADERS;LIBS;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  target_compile_options(${name} PRIVATE ${CORVANE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})

  set(own_headers)
  foreach(header ${ARG_HEADERS})
    get_filename_component(path ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND own_headers ${path})
  endforeach()
  set(linked_headers)
  foreach(lib ${ARG_LIBS})
    if(TARGET ${lib})
      get_property(headers TARGET ${lib} PROPERTY CORVANE_DICT_HEADERS)
      list(APPEND linked_headers ${headers})
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY CORVANE_DICT_HEADERS ${own_headers} ${linked_headers})

  ROOT_GENERATE_DICTIONARY(G__${name} ${ARG_HEADERS}
                           MODULE ${name}
                           LINKDEF ${ARG_LINKDEF}
                           EXTRA_DEPENDENCIES ${linked_headers}
                           NO_CXXMODULE NOINSTALL)
  # the generated dictionary source is not ours to keep warning-free
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/G__${name}.cxx PROPERTIES COMPILE_OPTIONS "-w")
endfunction()
