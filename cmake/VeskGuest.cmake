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
#     The standard library imports the platform binding module (module
#     java.base, declared by runtime/intrinsics/java/base/*.bindings): its
#     guest sources are generated once per build by vesk-bindgen into
#     <build>/vesk_platform/base, and that root is compiled with every
#     program that gets runtime/intrinsics/std (not with a test's own `std`).
#     Nothing of it runs unless a host call reaches it: a program without
#     host calls runs under vesk-run as before. A program whose own modules
#     depend on java.base calls the platform itself and must be built with a
#     RUNNER (the configuration stops otherwise); its runner links the
#     platform stubs that it reaches, as below.
#
#   vesk_guest_artifact(... [BINDINGS <root>...] RUNNER <name> [RUNNER_LINKS <lib>...])
#     A program with host calls, through binding modules of its own or only
#     through the platform module. Each binding root holds the module's
#     module.vesk and its declaration files (*.bindings, see
#     docs/binding-declarations.md). Before veskc runs, vesk-bindgen writes
#     each declaration file's guest source into a copy of its root in the
#     build folder, and veskc compiles those copies with the other roots and
#     writes the reachable host-call keys; after it, vesk-bindgen checks the
#     keys against the declaration files of its binding roots and of the
#     platform module, and writes the program's stubs and link tables
#     (<name>_links.cpp). veskc also writes the shell manifest of the guest
#     types that the program's shell lists name (`shell` lines of the
#     declaration files at the top of its module roots, the standard
#     library's included, and of its binding roots' files), and the
#     generator writes their shells (<name>_shells/<name>_shells.hpp, the
#     folder in <name>_SHELLS_INCLUDE) and their application stubs and
#     shell makers into a shell section of their own (<name>_shell_section.cpp)
#     that the links file calls. Programs with the same shell lists have the
#     same shells: the first one's section is compiled once, as the program
#     part <name>_shell_section, and the runners of the others link it after
#     checking that their shell manifest is the first one's (the build stops
#     otherwise). A module root's own declaration files, in its folder
#     "bindings" when that folder is no module root of its own (an
#     application module's views of host classes that a binding module
#     declares too, see docs/binding-declarations.md), are generated the same
#     way, and their guest sources join that module (veskc
#     --generated-sources). RUNNER is an executable like vesk-run that runs
#     artifacts with those tables (the links file and runtime/runner's entry,
#     vesk_runner_linked_main, which is compiled once for every runner);
#     RUNNER_LINKS are the libraries of the declarations' facades (the
#     platform's are in vesk_core_execution).
#     A program without BINDINGS or RUNNER is built as above, without the
#     generator's second phase.
#
#   vesk_link_shell_section(<target> <name>)
#     For a target that compiles the links file of the program <name> itself
#     (a test calling its stubs directly): links the shell section that file
#     calls, after the program's manifest check.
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

# The platform binding module (module java.base, runtime/intrinsics/java/base):
# its guest sources, generated once per build from its declaration files into
# one root in the build folder, which every program compiled with the
# standard library gets beside it.
set(VESK_PLATFORM_BINDING_ROOT "${PROJECT_SOURCE_DIR}/runtime/intrinsics/java/base")
set(VESK_PLATFORM_GUEST_ROOT "${PROJECT_BINARY_DIR}/vesk_platform/base")
file(GLOB VESK_PLATFORM_DECLARATIONS CONFIGURE_DEPENDS "${VESK_PLATFORM_BINDING_ROOT}/*.bindings")
configure_file("${VESK_PLATFORM_BINDING_ROOT}/module.vesk" "${VESK_PLATFORM_GUEST_ROOT}/module.vesk" COPYONLY)
set(VESK_PLATFORM_GUEST_SOURCES "")
set(_vesk_platform_commands "")
foreach(declaration IN LISTS VESK_PLATFORM_DECLARATIONS)
  get_filename_component(declaration_name "${declaration}" NAME_WE)
  list(APPEND VESK_PLATFORM_GUEST_SOURCES "${VESK_PLATFORM_GUEST_ROOT}/${declaration_name}.vesk")
  list(APPEND _vesk_platform_commands COMMAND $<TARGET_FILE:vesk-bindgen> guest --output
       "${VESK_PLATFORM_GUEST_ROOT}/${declaration_name}.vesk" "${declaration}" ${VESK_PLATFORM_DECLARATIONS})
endforeach()
add_custom_command(
  OUTPUT ${VESK_PLATFORM_GUEST_SOURCES}
  ${_vesk_platform_commands}
  DEPENDS vesk-bindgen ${VESK_PLATFORM_DECLARATIONS}
  COMMENT "Generating the platform binding module's guest sources"
  VERBATIM)
add_custom_target(vesk_platform_guest DEPENDS ${VESK_PLATFORM_GUEST_SOURCES})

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
  # The real standard library imports the platform module: its generated
  # root comes with it.
  set(with_platform OFF)
  if(standard_library STREQUAL "${PROJECT_SOURCE_DIR}/runtime/intrinsics/std")
    set(with_platform ON)
  endif()
  foreach(root IN LISTS module_roots)
    get_filename_component(root_path "${root}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND roots "${root_path}")
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${root_path}/*.vesk")
    list(APPEND sources ${found})
  endforeach()
  set(platform_declarations "")
  if(with_platform)
    list(APPEND roots "${VESK_PLATFORM_GUEST_ROOT}")
    list(APPEND sources ${VESK_PLATFORM_GUEST_SOURCES})
    set(platform_declarations ${VESK_PLATFORM_DECLARATIONS})
  endif()
  get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(output_dir "${output}" DIRECTORY)
  if(ARG_BINDINGS OR ARG_RUNNER)
    _vesk_guest_program_with_bindings()
    if(with_platform)
      add_dependencies(${ARG_NAME} vesk_platform_guest)
    endif()
    return()
  endif()
  # A program without a runner runs under vesk-run, which links no host
  # call: none of its own modules may call the platform module or carry
  # views of host classes of its own.
  foreach(root IN LISTS given)
    file(GLOB module_declarations "${root}/bindings/*.bindings")
    if(module_declarations AND NOT EXISTS "${root}/bindings/module.vesk")
      message(FATAL_ERROR "vesk_guest_artifact ${ARG_NAME}: module ${root} declares host classes in its folder "
                          "bindings; give the program a RUNNER")
    endif()
    if(EXISTS "${root}/module.vesk")
      file(READ "${root}/module.vesk" declaration)
      if(declaration MATCHES "ependency\\([^)]*\"java\\.base\"")
        message(FATAL_ERROR "vesk_guest_artifact ${ARG_NAME}: module ${root} depends on the platform module "
                            "java.base; give the program a RUNNER")
      endif()
    endif()
  endforeach()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
    COMMAND $<TARGET_FILE:veskc> --output "${output}" ${roots}
    DEPENDS veskc ${sources}
    COMMENT "Compiling guest program ${ARG_NAME}"
    VERBATIM)
  add_custom_target(${ARG_NAME} DEPENDS "${output}")
  if(with_platform)
    add_dependencies(${ARG_NAME} vesk_platform_guest)
  endif()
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
  set(declarations ${platform_declarations})
  set(guest_commands "")
  set(guest_sources "")
  # Every declaration file of the program may import the classes of the
  # others (the platform's among them).
  set(program_declarations ${platform_declarations})
  foreach(binding IN LISTS ARG_BINDINGS)
    get_filename_component(binding_root "${binding}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(GLOB binding_declarations CONFIGURE_DEPENDS "${binding_root}/*.bindings")
    list(APPEND program_declarations ${binding_declarations})
  endforeach()
  # An application module's own views of host classes: the declaration files
  # in its root's folder "bindings", whose guest sources join the module.
  # (A folder "bindings" with a module.vesk of its own is a binding root.)
  set(generated_options "")
  set(generated_roots "")
  foreach(root IN LISTS given)
    if(NOT EXISTS "${root}/bindings/module.vesk")
      file(GLOB module_declarations CONFIGURE_DEPENDS "${root}/bindings/*.bindings")
      if(module_declarations)
        list(APPEND program_declarations ${module_declarations})
        list(APPEND generated_roots "${root}")
      endif()
    endif()
  endforeach()
  set(generated_index 0)
  foreach(root IN LISTS generated_roots)
    file(GLOB module_declarations CONFIGURE_DEPENDS "${root}/bindings/*.bindings")
    set(generated_dir "${bindings_dir}/generated_${generated_index}")
    math(EXPR generated_index "${generated_index} + 1")
    file(MAKE_DIRECTORY "${generated_dir}")
    list(APPEND generated_options --generated-sources "${root}" "${generated_dir}")
    foreach(declaration IN LISTS module_declarations)
      get_filename_component(declaration_name "${declaration}" NAME_WE)
      set(guest_source "${generated_dir}/${declaration_name}.vesk")
      list(APPEND declarations "${declaration}")
      list(APPEND guest_sources "${guest_source}")
      list(APPEND guest_commands COMMAND $<TARGET_FILE:vesk-bindgen> guest --output "${guest_source}" "${declaration}"
           ${program_declarations})
    endforeach()
  endforeach()
  # Each binding root's sources go to a folder named after the root, with a
  # number after the name when an earlier root of that name took it (the
  # theme's internal/ and the kit's).
  set(binding_names "")
  foreach(binding IN LISTS ARG_BINDINGS)
    get_filename_component(binding_root "${binding}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(binding_name "${binding_root}" NAME)
    set(binding_base "${binding_name}")
    set(binding_number 1)
    while(binding_name IN_LIST binding_names)
      math(EXPR binding_number "${binding_number} + 1")
      set(binding_name "${binding_base}_${binding_number}")
    endwhile()
    list(APPEND binding_names "${binding_name}")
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
      list(APPEND guest_commands COMMAND $<TARGET_FILE:vesk-bindgen> guest --output "${guest_source}" "${declaration}"
           ${program_declarations})
    endforeach()
    list(APPEND roots "${copy}")
  endforeach()
  # The shell lists: the declaration files at the top of the module roots
  # (the standard library's among them) and the `shell` lines of the binding
  # roots' own files.
  set(shell_lists "")
  foreach(root IN LISTS module_roots)
    get_filename_component(root_path "${root}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(GLOB root_lists CONFIGURE_DEPENDS "${root_path}/*.bindings")
    list(APPEND shell_lists ${root_lists})
  endforeach()
  list(APPEND shell_lists ${program_declarations})
  list(REMOVE_DUPLICATES shell_lists)
  set(shell_options "")
  foreach(list_file IN LISTS shell_lists)
    list(APPEND shell_options --shells "${list_file}")
  endforeach()
  set(keys "${output}.keys")
  set(manifest "${output}.shells")
  set(links "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_links.cpp")
  set(section "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_shell_section.cpp")
  set(shells_dir "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_shells")
  set(shells_header "${shells_dir}/${ARG_NAME}_shells.hpp")
  # The shells' application stubs (the shell section) depend on the shell
  # manifest alone, and programs with the same shell lists have the same
  # manifest: the first such program's section is compiled once, into a
  # program part that the runner of every such program links, and each later
  # program checks that its manifest is the first one's before its runner
  # links that part.
  string(SHA1 shell_key "${shell_lists}")
  get_property(shell_part GLOBAL PROPERTY "VESK_SHELL_SECTION:${shell_key}")
  set(first_with_shells OFF)
  if(NOT shell_part)
    set(first_with_shells ON)
    set(shell_part ${ARG_NAME}_shell_section)
    set_property(GLOBAL PROPERTY "VESK_SHELL_SECTION:${shell_key}" ${shell_part})
    set_property(GLOBAL PROPERTY "VESK_SHELL_SECTION_PROGRAM:${shell_key}" ${ARG_NAME})
    set_property(GLOBAL PROPERTY "VESK_SHELL_SECTION_MANIFEST:${shell_key}" "${manifest}")
  endif()
  add_custom_command(
    OUTPUT "${output}" "${keys}" "${manifest}" "${links}" "${section}" "${shells_header}" ${guest_sources}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}" "${shells_dir}"
    ${guest_commands}
    COMMAND $<TARGET_FILE:veskc> --output "${output}" --host-call-keys "${keys}" --shell-manifest "${manifest}"
            ${shell_options} ${generated_options} ${roots}
    COMMAND $<TARGET_FILE:vesk-bindgen> tables --keys "${keys}" --output "${links}" --manifest "${manifest}"
            --shells-header "${shells_header}" --shell-section "${section}" ${declarations}
    DEPENDS veskc vesk-bindgen ${sources} ${declarations} ${shell_lists}
    COMMENT "Compiling guest program ${ARG_NAME} with its binding modules"
    VERBATIM)
  add_custom_target(${ARG_NAME} DEPENDS "${output}" "${links}" "${shells_header}")
  set_property(GLOBAL PROPERTY "VESK_ARTIFACT_TARGET:${output}" ${ARG_NAME})
  # Host code of the program's own (a RUNNER_LINKS library deriving from a
  # shell) includes the shells header by its name from this folder, after
  # depending on ${ARG_NAME}.
  set(${ARG_NAME}_SHELLS_INCLUDE "${shells_dir}" PARENT_SCOPE)
  set_property(GLOBAL PROPERTY "VESK_SHELL_PART:${ARG_NAME}" ${shell_part})
  if(first_with_shells)
    # Built when a runner links it, like the runner itself.
    vesk_program_part(${shell_part} SOURCES "${section}" LINKS vesk_runner)
    set_target_properties(${shell_part} PROPERTIES EXCLUDE_FROM_ALL ON)
    add_dependencies(${shell_part} ${ARG_NAME})
  else()
    get_property(first_program GLOBAL PROPERTY "VESK_SHELL_SECTION_PROGRAM:${shell_key}")
    get_property(first_manifest GLOBAL PROPERTY "VESK_SHELL_SECTION_MANIFEST:${shell_key}")
    set(checked "${manifest}.checked")
    add_custom_command(
      OUTPUT "${checked}"
      COMMAND "${CMAKE_COMMAND}" -E compare_files "${manifest}" "${first_manifest}"
      COMMAND "${CMAKE_COMMAND}" -E touch "${checked}"
      DEPENDS "${manifest}" "${first_manifest}"
      COMMENT "Checking that guest program ${ARG_NAME} has the shells of ${first_program}"
      VERBATIM)
    add_custom_target(${ARG_NAME}_shells_checked DEPENDS "${checked}")
    add_dependencies(${ARG_NAME}_shells_checked ${ARG_NAME} ${first_program})
  endif()
  vesk_executable(${ARG_RUNNER} SOURCES "${links}" LINKS vesk_runner_linked_main ${shell_part} ${ARG_RUNNER_LINKS})
  add_dependencies(${ARG_RUNNER} ${ARG_NAME})
  if(NOT first_with_shells)
    add_dependencies(${ARG_RUNNER} ${ARG_NAME}_shells_checked)
  endif()
endmacro()

function(vesk_link_shell_section target program)
  get_property(part GLOBAL PROPERTY "VESK_SHELL_PART:${program}")
  if(NOT part)
    message(FATAL_ERROR "vesk_link_shell_section: ${program} is no guest program with a runner (yet)")
  endif()
  target_link_libraries(${target} PRIVATE ${part})
  add_dependencies(${target} ${program})
  if(TARGET ${program}_shells_checked)
    add_dependencies(${target} ${program}_shells_checked)
  endif()
endfunction()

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
