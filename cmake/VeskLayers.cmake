# A folder is a layer: every folder of code is one target, with its tests in
# tests/ and its benchmarks in bench/ beside it. A target's LINKS are exactly
# the folders its files include; scripts/check-layering checks that against
# the sources, from the table vesk_write_layers makes at generation time.
#
#   vesk_library(<name> [INTERFACE] SOURCES <file>... LINKS <item>... [FOLDER <dir>])
#     The library of the calling folder (or of FOLDER, relative to it).
#     INTERFACE for a folder of headers. A library of several sources is a
#     unity build, VESK_LIBRARY_UNITY_BATCH files at a time (see below): the
#     files of one library keep the names of their anonymous namespaces
#     distinct. A file whose own class holds a member of a type of its
#     anonymous namespace is marked SKIP_UNITY_BUILD_INCLUSION in its
#     folder's CMakeLists.txt: in a unity file g++ takes it for a header and
#     warns (-Wsubobject-linkage).
#
#   vesk_add_tests(<library> SOURCES <file>... [LINKS <item>...] [FOLDER <dir>] [NAME <name>])
#     <library>_tests (or NAME): the GoogleTest runner of the folder's tests/
#     (or of FOLDER, relative to the calling folder), linked with the library,
#     the common test entry and GoogleTest. The runner is a unity build:
#     its files are compiled VESK_TEST_UNITY_BATCH at a time (see below), so
#     a test file keeps the names of its own anonymous namespace distinct
#     from those of the other files of its runner.
#
#   vesk_add_benchmarks(<library> SOURCES <file>... [LINKS <item>...] [FOLDER <dir>])
#     <library>_bench: the Google Benchmark runner of the folder's bench/;
#     built by default only when VESK_BENCHMARKS is on.
#
#   vesk_executable(<name> SOURCES <file>... LINKS <item>... [FOLDER <dir>])
#     A program whose sources live in the calling folder (or FOLDER).
#
#   vesk_program_part(<name> SOURCES <file>... LINKS <item>... [FOLDER <dir>])
#     Sources that several programs share, compiled once (an object library):
#     a program that links <name> gets its objects. The layering check
#     takes them for a program's files.
#
#   vesk_unbuilt_executable(<name> SOURCES <file>... LINKS <item>... [FOLDER <dir>])
#     Records a program that this build does not make (a fuzz target without
#     clang), so that the layering check still knows whose files those are.
#
# Every project header is included by its path from the repository root
# ("runtime/core/base/utf16.hpp").

function(vesk_record_layer name kind folder)
  set_property(GLOBAL APPEND PROPERTY VESK_LAYER_TARGETS ${name})
  set_property(TARGET ${name} PROPERTY VESK_LAYER_KIND ${kind})
  set_property(TARGET ${name} PROPERTY VESK_LAYER_FOLDER ${folder})
  set_property(TARGET ${name} PROPERTY VESK_LAYER_DIR ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(vesk_layer_folder out default)
  if(ARGN)
    get_filename_component(folder "${ARGN}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  else()
    set(folder "${CMAKE_CURRENT_SOURCE_DIR}/${default}")
  endif()
  string(REGEX REPLACE "/$" "" folder "${folder}")
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# A library's sources share most of what they include (the IR, the values,
# the standard library's containers) and much inline and template code;
# compiled a few at a time they pay for it once. The six largest libraries
# (108 files) took 960 CPU seconds file by file, 482 four at a time, 403 six
# at a time and 381 eight at a time; a larger batch saves little more and
# makes the rebuild after an edit of one file longer. 1 compiles every
# source apart.
set(VESK_LIBRARY_UNITY_BATCH 6 CACHE STRING "Library sources compiled together in one unity file (1: each apart)")

function(vesk_library name)
  cmake_parse_arguments(ARG "INTERFACE" "FOLDER" "SOURCES;LINKS" ${ARGN})
  vesk_layer_folder(folder "" ${ARG_FOLDER})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    vesk_record_layer(${name} interface ${folder})
  else()
    if(NOT ARG_SOURCES)
      message(FATAL_ERROR "vesk_library(${name}): a library needs SOURCES (or INTERFACE)")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    set(compiled ${ARG_SOURCES})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    list(LENGTH compiled count)
    if(count GREATER 1)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VESK_LIBRARY_UNITY_BATCH})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    vesk_record_layer(${name} library ${folder})
  endif()
endfunction()

# Test files spend much of their compile time on the same headers (GoogleTest,
# the IR builders, the runtime's values) and on the same inline code; a few
# of them compiled as one file pay for that once. Small batches keep the
# runners' files building side by side. 1 compiles every test file apart.
set(VESK_TEST_UNITY_BATCH 4 CACHE STRING "Test files compiled together in one unity file (1: each apart)")

function(vesk_add_tests library)
  cmake_parse_arguments(ARG "" "FOLDER;NAME" "SOURCES;LINKS" ${ARGN})
  set(name ${library}_tests)
  if(ARG_NAME)
    set(name ${ARG_NAME})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${library} ${ARG_LINKS} vesk_test_main GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VESK_TEST_UNITY_BATCH})
  vesk_layer_folder(folder tests ${ARG_FOLDER})
  vesk_record_layer(${name} tests ${folder})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

function(vesk_add_benchmarks library)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LINKS" ${ARGN})
  set(name ${library}_bench)
  add_executable(${name} ${ARG_SOURCES})
  if(NOT VESK_BENCHMARKS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${library} ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
  vesk_layer_folder(folder bench ${ARG_FOLDER})
  vesk_record_layer(${name} bench ${folder})
endfunction()

function(vesk_executable name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  vesk_layer_folder(folder "" ${ARG_FOLDER})
  vesk_record_layer(${name} executable ${folder})
endfunction()

function(vesk_program_part name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LINKS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  vesk_layer_folder(folder "" ${ARG_FOLDER})
  vesk_record_layer(${name} executable ${folder})
endfunction()

function(vesk_unbuilt_executable name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LINKS" ${ARGN})
  vesk_layer_folder(folder "" ${ARG_FOLDER})
  list(JOIN ARG_SOURCES ";" sources)
  list(JOIN ARG_LINKS ";" links)
  set_property(GLOBAL APPEND_STRING PROPERTY VESK_UNBUILT_LAYERS
               "${name}\texecutable\t${folder}\t${CMAKE_CURRENT_SOURCE_DIR}\t${sources}\t${links}\n")
endfunction()

# Writes one line per recorded target:
#   name <TAB> kind <TAB> folder <TAB> definition folder <TAB> sources <TAB> links
# (lists separated by ';').
function(vesk_write_layers file)
  get_property(targets GLOBAL PROPERTY VESK_LAYER_TARGETS)
  set(content "")
  foreach(target IN LISTS targets)
    get_property(kind TARGET ${target} PROPERTY VESK_LAYER_KIND)
    get_property(folder TARGET ${target} PROPERTY VESK_LAYER_FOLDER)
    get_property(dir TARGET ${target} PROPERTY VESK_LAYER_DIR)
    if(kind STREQUAL "interface")
      set(sources "$<JOIN:$<TARGET_PROPERTY:${target},INTERFACE_SOURCES>,;>")
      set(links "$<JOIN:$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>,;>")
    else()
      set(sources "$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,;>")
      set(links "$<JOIN:$<TARGET_PROPERTY:${target},LINK_LIBRARIES>,;>")
    endif()
    string(APPEND content "${target}\t${kind}\t${folder}\t${dir}\t${sources}\t${links}\n")
  endforeach()
  get_property(unbuilt GLOBAL PROPERTY VESK_UNBUILT_LAYERS)
  string(APPEND content "${unbuilt}")
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()
