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
#     that the links file calls. Programs whose shell lists have the same
#     files with `shell` lines have the same shells, whatever other
#     declaration files they list: the first one's section is compiled
#     once, as the program part <name>_shell_section, and the runners of the
#     others link it after checking that their shell manifest is the first
#     one's (the build stops otherwise). A module root's own declaration
#     files, in its folder "bindings" when that folder is no module root of
#     its own (an application module's views of host classes that a binding
#     module declares too, see docs/binding-declarations.md), are generated
#     the same way, and their guest sources join that module (veskc
#     --generated-sources). RUNNER is an executable like vesk-run that runs
#     artifacts with those tables (the links file and runtime/runner's entry,
#     vesk_runner_linked_main, which is compiled once for every runner);
#     RUNNER_LINKS are the libraries of the declarations' facades (the
#     platform's are in vesk_core_execution).
#     A program without BINDINGS or RUNNER is built as above, without the
#     generator's second phase.
#
#   vesk_guest_artifact(... OWN_TOOLS)
#     Compiled by this build's own veskc and vesk-bindgen even when
#     VESK_GUEST_VESKC and VESK_GUEST_BINDGEN name another build's (below):
#     the compiler's own test programs.
#
#   vesk_link_shell_section(<target> <name>)
#     For a target that compiles the links file of the program <name> itself
#     (a test calling its stubs directly): links the shell section that file
#     calls, after the program's manifest check.
#
#   vesk_shared_runner(<runner> [EXCLUDE_FROM_ALL])
#     Makes <runner> one runner for every program of this folder that names it
#     as its RUNNER after this call: each such program compiles its artifact
#     and writes its keys and shell manifest as above, and at the end of the
#     folder one links file over the union of their keys (<id>_links.cpp, <id>
#     the runner's name with "_" for "-") is written and compiled, instead of
#     one per program; the programs share its shells header (the folder in
#     their <name>_SHELLS_INCLUDE) and shell section, and the runner links
#     every program's RUNNER_LINKS. A host call is found by its whole key, so
#     a runner that links more keys than a program reaches runs it as its own
#     would. The programs must list the same binding roots and shell lists
#     (the configuration stops otherwise), so that their manifests are the
#     same (the build checks it); other programs may still share the section
#     as above. Target <id>_tables writes the links file and the header.
#     EXCLUDE_FROM_ALL leaves the runner out of ALL (the benchmarks' runners).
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

# The tools that compile the guest programs at build time: this build's own
# veskc and vesk-bindgen, or the executables that VESK_GUEST_VESKC and
# VESK_GUEST_BINDGEN name, those of another build of the same tree. An
# artifact is the same bytes whichever build's veskc wrote it, and a sanitizer
# leg's instrumented tools take several times as long to write it: a leg takes
# the main build's (scripts/test builds them first). Its own instrumented
# tools still compile the compiler's test programs (OWN_TOOLS) and run in
# their own tests.
set(VESK_GUEST_VESKC "" CACHE FILEPATH "veskc of another build that compiles the guest programs (empty: this build's)")
set(VESK_GUEST_BINDGEN "" CACHE FILEPATH "vesk-bindgen of another build for the guest programs (empty: this build's)")
if(VESK_GUEST_VESKC AND VESK_GUEST_BINDGEN)
  foreach(tool IN ITEMS "${VESK_GUEST_VESKC}" "${VESK_GUEST_BINDGEN}")
    if(NOT EXISTS "${tool}")
      message(FATAL_ERROR "The guest programs' tool ${tool} does not exist: build it first")
    endif()
  endforeach()
  set(_vesk_guest_veskc "${VESK_GUEST_VESKC}")
  set(_vesk_guest_bindgen "${VESK_GUEST_BINDGEN}")
elseif(VESK_GUEST_VESKC OR VESK_GUEST_BINDGEN)
  message(FATAL_ERROR "VESK_GUEST_VESKC and VESK_GUEST_BINDGEN are set together or not at all")
else()
  set(_vesk_guest_veskc veskc)
  set(_vesk_guest_bindgen vesk-bindgen)
endif()
# The command and the dependency of a tool: a target's file, or the file
# itself.
function(_vesk_guest_tool out tool)
  if(TARGET "${tool}")
    set(${out} "$<TARGET_FILE:${tool}>" PARENT_SCOPE)
  else()
    set(${out} "${tool}" PARENT_SCOPE)
  endif()
endfunction()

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
_vesk_guest_tool(_vesk_platform_bindgen ${_vesk_guest_bindgen})
foreach(declaration IN LISTS VESK_PLATFORM_DECLARATIONS)
  get_filename_component(declaration_name "${declaration}" NAME_WE)
  list(APPEND VESK_PLATFORM_GUEST_SOURCES "${VESK_PLATFORM_GUEST_ROOT}/${declaration_name}.vesk")
  list(APPEND _vesk_platform_commands COMMAND ${_vesk_platform_bindgen} guest --output
       "${VESK_PLATFORM_GUEST_ROOT}/${declaration_name}.vesk" "${declaration}" ${VESK_PLATFORM_DECLARATIONS})
endforeach()
add_custom_command(
  OUTPUT ${VESK_PLATFORM_GUEST_SOURCES}
  ${_vesk_platform_commands}
  DEPENDS ${_vesk_guest_bindgen} ${VESK_PLATFORM_DECLARATIONS}
  COMMENT "Generating the platform binding module's guest sources"
  VERBATIM)
add_custom_target(vesk_platform_guest DEPENDS ${VESK_PLATFORM_GUEST_SOURCES})

function(vesk_guest_artifact)
  cmake_parse_arguments(ARG "OWN_TOOLS" "NAME;OUTPUT;STANDARD_LIBRARY;RUNNER" "MODULES;BINDINGS;RUNNER_LINKS" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_OUTPUT OR NOT ARG_MODULES)
    message(FATAL_ERROR "vesk_guest_artifact needs NAME, MODULES and OUTPUT")
  endif()
  set(veskc_tool ${_vesk_guest_veskc})
  set(bindgen_tool ${_vesk_guest_bindgen})
  if(ARG_OWN_TOOLS)
    set(veskc_tool veskc)
    set(bindgen_tool vesk-bindgen)
  endif()
  _vesk_guest_tool(veskc_command ${veskc_tool})
  _vesk_guest_tool(bindgen_command ${bindgen_tool})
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
    COMMAND ${veskc_command} --output "${output}" ${roots}
    DEPENDS ${veskc_tool} ${sources}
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

# The build step that writes `checked` once `manifest` holds the bytes of
# `first` and stops the build otherwise.
function(_vesk_same_manifest checked manifest first comment)
  add_custom_command(
    OUTPUT "${checked}"
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${manifest}" "${first}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${checked}"
    DEPENDS "${manifest}" "${first}"
    COMMENT "${comment}"
    VERBATIM)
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
      list(APPEND guest_commands COMMAND ${bindgen_command} guest --output "${guest_source}" "${declaration}"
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
      list(APPEND guest_commands COMMAND ${bindgen_command} guest --output "${guest_source}" "${declaration}"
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
  # manifest alone, and the manifest on the types that the lists' `shell`
  # lines name: programs whose lists hold the same files with `shell` lines
  # have the same manifest, whatever declaration files without them they add
  # and in whatever order. The first such program's section is compiled once,
  # into a program part that the runner of every such program links, and
  # each later program checks that its manifest is the first one's before its
  # runner links that part. The files are read here, so an edit of one
  # configures the build again.
  set(listing_files "")
  foreach(list_file IN LISTS shell_lists)
    file(STRINGS "${list_file}" shell_lines REGEX "^shell ")
    if(shell_lines)
      list(APPEND listing_files "${list_file}")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shell_lists})
  list(SORT listing_files)
  string(SHA1 shell_key "${listing_files}")
  get_property(shared_dir GLOBAL PROPERTY "VESK_SHARED_RUNNER:${ARG_RUNNER}")
  if(shared_dir)
    _vesk_shared_runner_member()
  else()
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
      COMMAND ${veskc_command} --output "${output}" --host-call-keys "${keys}" --shell-manifest "${manifest}"
              ${shell_options} ${generated_options} ${roots}
      COMMAND ${bindgen_command} tables --keys "${keys}" --output "${links}" --manifest "${manifest}"
              --shells-header "${shells_header}" --shell-section "${section}" ${declarations}
      DEPENDS ${veskc_tool} ${bindgen_tool} ${sources} ${declarations} ${shell_lists}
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
      _vesk_same_manifest("${checked}" "${manifest}" "${first_manifest}"
                          "Checking that guest program ${ARG_NAME} has the shells of ${first_program}")
      add_custom_target(${ARG_NAME}_shells_checked DEPENDS "${checked}")
      add_dependencies(${ARG_NAME}_shells_checked ${ARG_NAME} ${first_program})
    endif()
    vesk_executable(${ARG_RUNNER} SOURCES "${links}" LINKS vesk_runner_linked_main ${shell_part} ${ARG_RUNNER_LINKS})
    add_dependencies(${ARG_RUNNER} ${ARG_NAME})
    if(NOT first_with_shells)
      add_dependencies(${ARG_RUNNER} ${ARG_NAME}_shells_checked)
    endif()
  endif()
endmacro()

# A program of a shared runner (vesk_shared_runner): its artifact, keys and
# shell manifest; the runner's parts are made at the end of the folder, by
# _vesk_finish_shared_runner, from what each program records here. Runs in
# vesk_guest_artifact's scope (a macro).
macro(_vesk_shared_runner_member)
  if(NOT shared_dir STREQUAL CMAKE_CURRENT_BINARY_DIR)
    message(FATAL_ERROR "vesk_guest_artifact ${ARG_NAME}: the runner ${ARG_RUNNER} is shared by the programs of "
                        "${shared_dir}, not of ${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  string(REPLACE "-" "_" shared_id "${ARG_RUNNER}")
  set(shared_prefix "VESK_SHARED_RUNNER_${shared_id}")
  # Every program of the runner is compiled against the same declarations and
  # shell lists: the runner's one links file answers for all of them.
  string(SHA1 shared_inputs "${declarations}|${shell_options}")
  get_property(first_inputs GLOBAL PROPERTY "${shared_prefix}_INPUTS")
  get_property(first_member GLOBAL PROPERTY "${shared_prefix}_FIRST")
  if(NOT first_member)
    set_property(GLOBAL PROPERTY "${shared_prefix}_INPUTS" "${shared_inputs}")
    set_property(GLOBAL PROPERTY "${shared_prefix}_FIRST" ${ARG_NAME})
    set_property(GLOBAL PROPERTY "${shared_prefix}_DECLARATIONS" "${declarations}")
    set_property(GLOBAL PROPERTY "${shared_prefix}_MANIFEST" "${manifest}")
    set_property(GLOBAL PROPERTY "${shared_prefix}_SHELL_KEY" "${shell_key}")
  elseif(NOT first_inputs STREQUAL shared_inputs)
    message(FATAL_ERROR "vesk_guest_artifact ${ARG_NAME}: the programs of the runner ${ARG_RUNNER} need the same "
                        "binding roots and shell lists as ${first_member}")
  endif()
  set_property(GLOBAL APPEND PROPERTY "${shared_prefix}_MEMBERS" ${ARG_NAME})
  set_property(GLOBAL APPEND PROPERTY "${shared_prefix}_KEYS" "${keys}")
  set_property(GLOBAL APPEND PROPERTY "${shared_prefix}_MANIFESTS" "${manifest}")
  set_property(GLOBAL APPEND PROPERTY "${shared_prefix}_LINKS" ${ARG_RUNNER_LINKS})
  add_custom_command(
    OUTPUT "${output}" "${keys}" "${manifest}" ${guest_sources}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
    ${guest_commands}
    COMMAND ${veskc_command} --output "${output}" --host-call-keys "${keys}" --shell-manifest "${manifest}"
            ${shell_options} ${generated_options} ${roots}
    DEPENDS ${veskc_tool} ${bindgen_tool} ${sources} ${declarations} ${shell_lists}
    COMMENT "Compiling guest program ${ARG_NAME} with its binding modules"
    VERBATIM)
  add_custom_target(${ARG_NAME} DEPENDS "${output}" "${keys}" "${manifest}")
  set_property(GLOBAL PROPERTY "VESK_ARTIFACT_TARGET:${output}" ${ARG_NAME})
  # Host code of the programs (a RUNNER_LINKS library deriving from a shell)
  # includes the runner's shells header, <id>_shells.hpp, from this folder,
  # after depending on <id>_tables.
  set(${ARG_NAME}_SHELLS_INCLUDE "${CMAKE_CURRENT_BINARY_DIR}/${shared_id}_shells" PARENT_SCOPE)
endmacro()

function(vesk_shared_runner runner)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "" "" ${ARGN})
  set_property(GLOBAL PROPERTY "VESK_SHARED_RUNNER_EXCLUDED:${runner}" ${ARG_EXCLUDE_FROM_ALL})
  get_property(taken GLOBAL PROPERTY "VESK_SHARED_RUNNER:${runner}")
  if(taken)
    message(FATAL_ERROR "vesk_shared_runner: ${runner} is already the shared runner of ${taken}")
  endif()
  set_property(GLOBAL PROPERTY "VESK_SHARED_RUNNER:${runner}" "${CMAKE_CURRENT_BINARY_DIR}")
  # The runner's parts need every program of the folder: made once it is read.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _vesk_finish_shared_runner [[${runner}]])")
endfunction()

function(_vesk_finish_shared_runner runner)
  string(REPLACE "-" "_" id "${runner}")
  set(prefix "VESK_SHARED_RUNNER_${id}")
  get_property(members GLOBAL PROPERTY "${prefix}_MEMBERS")
  if(NOT members)
    message(FATAL_ERROR "vesk_shared_runner: no program names ${runner} as its runner")
  endif()
  get_property(keys GLOBAL PROPERTY "${prefix}_KEYS")
  get_property(manifests GLOBAL PROPERTY "${prefix}_MANIFESTS")
  get_property(first_manifest GLOBAL PROPERTY "${prefix}_MANIFEST")
  get_property(declarations GLOBAL PROPERTY "${prefix}_DECLARATIONS")
  get_property(shell_key GLOBAL PROPERTY "${prefix}_SHELL_KEY")
  get_property(runner_links GLOBAL PROPERTY "${prefix}_LINKS")
  list(REMOVE_DUPLICATES runner_links)
  _vesk_guest_tool(bindgen_command ${_vesk_guest_bindgen})
  set(union "${CMAKE_CURRENT_BINARY_DIR}/${id}.keys")
  set(links "${CMAKE_CURRENT_BINARY_DIR}/${id}_links.cpp")
  set(section "${CMAKE_CURRENT_BINARY_DIR}/${id}_shell_section.cpp")
  set(shells_dir "${CMAKE_CURRENT_BINARY_DIR}/${id}_shells")
  set(shells_header "${shells_dir}/${id}_shells.hpp")
  # The union of the keys, each once, in byte order; the tables step leaves
  # its outputs as they were when they come out the same.
  add_custom_command(
    OUTPUT "${union}" "${links}" "${section}" "${shells_header}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${shells_dir}"
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C sort -u -o "${union}" ${keys}
    COMMAND ${bindgen_command} tables --keys "${union}" --output "${links}" --manifest "${first_manifest}"
            --shells-header "${shells_header}" --shell-section "${section}" ${declarations}
    DEPENDS ${_vesk_guest_bindgen} ${keys} ${first_manifest} ${declarations}
    COMMENT "Writing the link tables of ${runner}, shared by ${members}"
    VERBATIM)
  # Each program's manifest is the first one's, so the one header and
  # section answer for all of them.
  set(checks "")
  foreach(manifest IN LISTS manifests)
    if(manifest STREQUAL first_manifest)
      continue()
    endif()
    set(checked "${manifest}.checked")
    _vesk_same_manifest("${checked}" "${manifest}" "${first_manifest}"
                        "Checking that the programs of ${runner} have the same shells")
    list(APPEND checks "${checked}")
  endforeach()
  add_custom_target(${id}_tables DEPENDS "${union}" "${links}" "${shells_header}" ${checks})
  add_dependencies(${id}_tables ${members})
  # The section is shared as a program's is (above): another program with
  # the same shell lists may have compiled it already.
  get_property(shell_part GLOBAL PROPERTY "VESK_SHELL_SECTION:${shell_key}")
  if(shell_part)
    get_property(owner_manifest GLOBAL PROPERTY "VESK_SHELL_SECTION_MANIFEST:${shell_key}")
    get_property(owner GLOBAL PROPERTY "VESK_SHELL_SECTION_PROGRAM:${shell_key}")
    set(checked "${first_manifest}.section.checked")
    _vesk_same_manifest("${checked}" "${first_manifest}" "${owner_manifest}"
                        "Checking that the programs of ${runner} have the shells of ${owner}")
    add_custom_target(${id}_section_checked DEPENDS "${checked}")
    add_dependencies(${id}_section_checked ${id}_tables ${owner})
  else()
    set(shell_part ${id}_shell_section)
    set_property(GLOBAL PROPERTY "VESK_SHELL_SECTION:${shell_key}" ${shell_part})
    set_property(GLOBAL PROPERTY "VESK_SHELL_SECTION_PROGRAM:${shell_key}" ${id}_tables)
    set_property(GLOBAL PROPERTY "VESK_SHELL_SECTION_MANIFEST:${shell_key}" "${first_manifest}")
    vesk_program_part(${shell_part} SOURCES "${section}" LINKS vesk_runner)
    set_target_properties(${shell_part} PROPERTIES EXCLUDE_FROM_ALL ON)
    add_dependencies(${shell_part} ${id}_tables)
  endif()
  foreach(member IN LISTS members)
    set_property(GLOBAL PROPERTY "VESK_SHELL_PART:${member}" ${shell_part})
  endforeach()
  vesk_executable(${runner} SOURCES "${links}" LINKS vesk_runner_linked_main ${shell_part} ${runner_links})
  add_dependencies(${runner} ${id}_tables)
  get_property(excluded GLOBAL PROPERTY "VESK_SHARED_RUNNER_EXCLUDED:${runner}")
  if(excluded)
    set_target_properties(${runner} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  if(TARGET ${id}_section_checked)
    add_dependencies(${runner} ${id}_section_checked)
  endif()
endfunction()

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
