# corvane_add_library(NAME LINKDEF file SOURCES ... HEADERS ... [LIBS ...])
# Builds a shared library with a rootcling dictionary generated from HEADERS
# and a rootmap, so that ROOT's interpreter loads the library on first use of
# any of its classes.
function(corvane_add_library name)
  cmake_parse_arguments(ARG "" "LINKDEF" "SOURCES;HEADERS;LIBS;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  target_compile_options(${name} PRIVATE ${CORVANE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  get_property(incs TARGET ${name} PROPERTY INCLUDE_DIRECTORIES)
  ROOT_GENERATE_DICTIONARY(G__${name} ${ARG_HEADERS}
                           MODULE ${name}
                           LINKDEF ${ARG_LINKDEF}
                           NO_CXXMODULE NOINSTALL)
  # the generated dictionary source is not ours to keep warning-free
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/G__${name}.cxx PROPERTIES COMPILE_OPTIONS "-w")
endfunction()
