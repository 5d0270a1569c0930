# Guest programs in the build: compiling .vesk modules into a program artifact
# with veskc, and embedding a file's bytes in a target.
#
#   vesk_guest_artifact(NAME <name> MODULES <root>... OUTPUT <file>
#                       [STANDARD_LIBRARY <root>])
#     A custom target <name> that runs veskc over the module roots and writes
#     the artifact <file> (relative paths: module roots from the current
#     source folder, the output from the current build folder). It reruns when
#     veskc or any .vesk file under the roots changes; a file added or removed
#     under a root re-runs the configuration (CONFIGURE_DEPENDS). The
#     standard library's root (module `std`) is compiled with every program,
#     unless it is one of the roots given: runtime/intrinsics/std, or the
#     STANDARD_LIBRARY root in its place (a test's own small `std`).
#
#   vesk_guest_artifact(... BINDINGS <root>... RUNNER <name> [RUNNER_LINKS <lib>...])
#     A program with binding modules. Each binding root holds the module's
#     module.vesk and its declaration files (*.bindings, see
#     docs/binding-declarations.md). Before veskc runs, vesk-bindgen writes
#     each declaration file's guest source into a copy of its root in the
#     build folder, and veskc compiles those copies with the other roots and
#     writes the reachable host-call keys; after it, vesk-bindgen checks the
#     keys and writes the program's stubs and link tables (<name>_links.cpp).
#     RUNNER is an executable like vesk-run that runs artifacts with those
#     tables; RUNNER_LINKS are the libraries of the declarations' facades.
#     A program without BINDINGS is built as above, without the generator.
#
#   vesk_embed_artifact(TARGET <target> ARTIFACT <file> SYMBOL <cname>)
#     Embeds the bytes of <file> in <target> through a generated assembler
#     file (`.incbin`, so the compiler never sees the bytes as source text) and
#     a generated header "<cname>.hpp" declaring
#         std::span<const std::uint8_t> <cname>();
#     A relative <file> is taken from the current build folder, like OUTPUT
#     above. The header's folder is added to the target's include path
#     (PUBLIC). An artifact made by an earlier vesk_guest_artifact call is
#     built before the target.

enable_language(ASM)

function(vesk_guest_artifact)
  cmake_parse_arguments(ARG "" "NAME;OUTPUT;STANDARD_LIBRARY;RUNNER" "MODULES;BINDINGS;RUNNER_LINKS" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_OUTPUT OR NOT ARG_MODULES)
    message(FATAL_ERROR "vesk_guest_artifact needs NAME, MODULES and OUTPUT")
  endif()
  set(roots "")
  set(sources "")
  if(ARG_STANDARD_LIBRARY)
    get_filename_component(standard_library "${ARG_STANDARD_LIBRARY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  else()
    set(standard_library "${PROJECT_SOURCE_DIR}/runtime/intrinsics/std")
  endif()
  set(module_roots ${ARG_MODULES})
  set(given "")
  foreach(root IN LISTS ARG_MODULES)
    get_filename_component(root_path "${root}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND given "${root_path}")
  endforeach()
  if(NOT standard_library IN_LIST given)
    list(PREPEND module_roots "${standard_library}")
  endif()
  foreach(root IN LISTS module_roots)
    get_filename_component(root_path "${root}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND roots "${root_path}")
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${root_path}/*.vesk")
    list(APPEND sources ${found})
  endforeach()
  get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(output_dir "${output}" DIRECTORY)
  if(ARG_BINDINGS)
    _vesk_guest_program_with_bindings()
    return()
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
    COMMAND $<TARGET_FILE:veskc> --output "${output}" ${roots}
    DEPENDS veskc ${sources}
    COMMENT "Compiling guest program ${ARG_NAME}"
    VERBATIM)
  add_custom_target(${ARG_NAME} DEPENDS "${output}")
  # Lets vesk_embed_artifact order a target after the artifact it embeds,
  # wherever that target is defined.
  set_property(GLOBAL PROPERTY "VESK_ARTIFACT_TARGET:${output}" ${ARG_NAME})
endfunction()

# The part of vesk_guest_artifact for a program with binding modules; it runs
# in the caller's scope (a macro), so it sees the caller's variables.
macro(_vesk_guest_program_with_bindings)
  if(NOT ARG_RUNNER)
    message(FATAL_ERROR "vesk_guest_artifact: a program with BINDINGS needs a RUNNER")
  endif()
  set(bindings_dir "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_bindings")
  set(declarations "")
  set(guest_commands "")
  set(guest_sources "")
  foreach(binding IN LISTS ARG_BINDINGS)
    get_filename_component(binding_root "${binding}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(binding_name "${binding_root}" NAME)
    set(copy "${bindings_dir}/${binding_name}")
    configure_file("${binding_root}/module.vesk" "${copy}/module.vesk" COPYONLY)
    file(GLOB binding_declarations CONFIGURE_DEPENDS "${binding_root}/*.bindings")
    if(NOT binding_declarations)
      message(FATAL_ERROR "vesk_guest_artifact: binding root ${binding_root} holds no .bindings file")
    endif()
    foreach(declaration IN LISTS binding_declarations)
      get_filename_component(declaration_name "${declaration}" NAME_WE)
      set(guest_source "${copy}/${declaration_name}.vesk")
      list(APPEND declarations "${declaration}")
      list(APPEND guest_sources "${guest_source}")
      list(APPEND guest_commands COMMAND $<TARGET_FILE:vesk-bindgen> guest --output "${guest_source}" "${declaration}")
    endforeach()
    list(APPEND roots "${copy}")
  endforeach()
  set(keys "${output}.keys")
  set(links "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_links.cpp")
  add_custom_command(
    OUTPUT "${output}" "${keys}" "${links}" ${guest_sources}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
    ${guest_commands}
    COMMAND $<TARGET_FILE:veskc> --output "${output}" --host-call-keys "${keys}" ${roots}
    COMMAND $<TARGET_FILE:vesk-bindgen> tables --keys "${keys}" --output "${links}" ${declarations}
    DEPENDS veskc vesk-bindgen ${sources} ${declarations}
    COMMENT "Compiling guest program ${ARG_NAME} with its binding modules"
    VERBATIM)
  add_custom_target(${ARG_NAME} DEPENDS "${output}" "${links}")
  set_property(GLOBAL PROPERTY "VESK_ARTIFACT_TARGET:${output}" ${ARG_NAME})
  vesk_executable(${ARG_RUNNER} SOURCES "${PROJECT_SOURCE_DIR}/runtime/runner/linked_main.cpp" "${links}"
                  LINKS vesk_runner ${ARG_RUNNER_LINKS})
  add_dependencies(${ARG_RUNNER} ${ARG_NAME})
endmacro()

function(vesk_embed_artifact)
  cmake_parse_arguments(ARG "" "TARGET;ARTIFACT;SYMBOL" "" ${ARGN})
  if(NOT ARG_TARGET OR NOT ARG_ARTIFACT OR NOT ARG_SYMBOL)
    message(FATAL_ERROR "vesk_embed_artifact needs TARGET, ARTIFACT and SYMBOL")
  endif()
  if(NOT ARG_SYMBOL MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "vesk_embed_artifact: SYMBOL must be a C identifier, not '${ARG_SYMBOL}'")
  endif()
  get_filename_component(artifact "${ARG_ARTIFACT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")

  set(symbol "${ARG_SYMBOL}")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/vesk_embedded/${symbol}")
  # The assembler reads the path as a string: escape its backslashes and quotes.
  string(REPLACE "\\" "\\\\" incbin_path "${artifact}")
  string(REPLACE "\"" "\\\"" incbin_path "${incbin_path}")

  file(CONFIGURE OUTPUT "${dir}/${symbol}.s" @ONLY CONTENT
"# Generated by vesk_embed_artifact: the bytes of @artifact@.
    .section .rodata
    .balign 16
    .type @symbol@_vesk_data, @object
@symbol@_vesk_data:
    .incbin \"@incbin_path@\"
@symbol@_vesk_end:
    .size @symbol@_vesk_data, @symbol@_vesk_end - @symbol@_vesk_data
    .balign 8
    .type @symbol@_vesk_size, @object
@symbol@_vesk_size:
    .quad @symbol@_vesk_end - @symbol@_vesk_data
    .size @symbol@_vesk_size, 8
    .globl @symbol@_vesk_data
    .hidden @symbol@_vesk_data
    .globl @symbol@_vesk_size
    .hidden @symbol@_vesk_size
    .section .note.GNU-stack,\"\",@progbits
")

  file(CONFIGURE OUTPUT "${dir}/${symbol}.hpp" @ONLY CONTENT
"#pragma once
// Generated by vesk_embed_artifact: the embedded bytes of
// @artifact@.
#include <cstdint>
#include <span>

std::span<const std::uint8_t> @symbol@();
")

  file(CONFIGURE OUTPUT "${dir}/${symbol}.cpp" @ONLY CONTENT
"// Generated by vesk_embed_artifact.
#include \"@symbol@.hpp\"

extern \"C\" const std::uint8_t @symbol@_vesk_data[];
extern \"C\" const std::uint64_t @symbol@_vesk_size;

std::span<const std::uint8_t> @symbol@() {
  return {@symbol@_vesk_data, static_cast<std::size_t>(@symbol@_vesk_size)};
}
")

  target_sources(${ARG_TARGET} PRIVATE "${dir}/${symbol}.s" "${dir}/${symbol}.cpp")
  target_include_directories(${ARG_TARGET} PUBLIC "${dir}")
  # The assembler's dependency scan does not see `.incbin`.
  set_source_files_properties("${dir}/${symbol}.s" TARGET_DIRECTORY ${ARG_TARGET}
                              PROPERTIES OBJECT_DEPENDS "${artifact}")
  get_property(producer GLOBAL PROPERTY "VESK_ARTIFACT_TARGET:${artifact}")
  if(producer)
    add_dependencies(${ARG_TARGET} ${producer})
  endif()
endfunction()
