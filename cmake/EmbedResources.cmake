# Built-in resources: every file below resources/ is compiled into the program as a byte
# array. The first folder below resources/ is the resource type, the file name without its
# last extension is the resource name (resources/TIPS/TIPS.lines -> type TIPS, name TIPS);
# the extension tells the loader how to turn the file into the resource's bytes.
#
# Used two ways:
#   include(cmake/EmbedResources.cmake) + mv_embed_resources(target dir)   (configure time)
#   cmake -DRES_DIR=... -DOUT=... -P cmake/EmbedResources.cmake           (build step)

# ".cols": a table of 32-bit numbers, one row a line (decimal or 0x hexadecimal, separated by
# blanks; "#" starts a comment), stored column by column as little-endian words. Gives the
# bytes as hexadecimal text in OUT_VAR.
function(mv_compile_columns file out_var)
  file(READ "${file}" text)
  # Comments go first: their brackets and semicolons would upset the list of lines.
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  string(REGEX REPLACE "[][;\\]" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(ncols -1)
  set(nrows 0)
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "[^ \t\r]+" tokens "${line}")
    list(LENGTH tokens count)
    if(count EQUAL 0)
      continue()
    endif()
    if(ncols EQUAL -1)
      set(ncols ${count})
    elseif(NOT count EQUAL ncols)
      message(FATAL_ERROR "${file}: row ${nrows} has ${count} numbers, not ${ncols}")
    endif()
    set(i 0)
    foreach(token IN LISTS tokens)
      math(EXPR value "${token}" OUTPUT_FORMAT HEXADECIMAL)
      string(TOLOWER "${value}" value)
      string(REGEX REPLACE "^0x" "0000000" value "${value}")
      string(LENGTH "${value}" len)
      math(EXPR start "${len} - 8")
      string(SUBSTRING "${value}" ${start} 8 value)
      string(SUBSTRING "${value}" 6 2 b0)
      string(SUBSTRING "${value}" 4 2 b1)
      string(SUBSTRING "${value}" 2 2 b2)
      string(SUBSTRING "${value}" 0 2 b3)
      string(APPEND col${i} "${b0}${b1}${b2}${b3}")
      math(EXPR i "${i} + 1")
    endforeach()
    math(EXPR nrows "${nrows} + 1")
  endforeach()
  set(hex "")
  if(ncols GREATER 0)
    math(EXPR last "${ncols} - 1")
    foreach(i RANGE ${last})
      string(APPEND hex "${col${i}}")
    endforeach()
  endif()
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # The source folder's files, then those made at build time in GEN_DIR (when given), each
  # as "folder|relative name".
  set(files)
  foreach(root IN ITEMS "${RES_DIR}" "${GEN_DIR}")
    if(root STREQUAL "" OR NOT IS_DIRECTORY "${root}")
      continue()
    endif()
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
    list(SORT found)
    foreach(rel IN LISTS found)
      list(APPEND files "${root}|${rel}")
    endforeach()
  endforeach()
  set(body "")
  set(entries "")
  set(n 0)
  foreach(item IN LISTS files)
    string(FIND "${item}" "|" bar)
    string(SUBSTRING "${item}" 0 ${bar} RES_ROOT)
    math(EXPR after "${bar} + 1")
    string(SUBSTRING "${item}" ${after} -1 rel)
    # Only files inside a type folder are resources (a README at the top is not).
    if(NOT rel MATCHES "/")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" type "${rel}")
    string(REGEX REPLACE "^[^/]+/" "" rest "${rel}")
    get_filename_component(dir "${rest}" DIRECTORY)
    get_filename_component(name "${rest}" NAME_WLE)
    get_filename_component(ext "${rest}" LAST_EXT)
    if(name STREQUAL "" OR name MATCHES "^\\.")
      continue()
    endif()
    if(NOT dir STREQUAL "")
      set(name "${dir}/${name}")
    endif()
    if(ext STREQUAL ".cols")
      mv_compile_columns("${RES_ROOT}/${rel}" hex)
    else()
      file(READ "${RES_ROOT}/${rel}" hex HEX)
    endif()
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Break the initializer into lines of 24 bytes.
    string(REPEAT "0x..," 24 row)
    string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
    string(APPEND body "static const unsigned char R${n}[] = {${bytes}0};\n")
    string(APPEND entries "    {\"${type}\", \"${name}\", \"${ext}\", R${n}, ${size}},\n")
    math(EXPR n "${n} + 1")
  endforeach()
  set(text "// Generated from the files below resources/; do not edit.\n")
  string(APPEND text "#include \"foundation/Resources.h\"\n\nnamespace mv::detail {\nnamespace {\n")
  string(APPEND text "${body}")
  string(APPEND text "const TEmbeddedResource Table[] = {\n${entries}    {nullptr, nullptr, nullptr, nullptr, 0}};\n")
  string(APPEND text "}  // namespace\n\n")
  string(APPEND text "std::span<const TEmbeddedResource> EmbeddedResources() {\n")
  string(APPEND text "    return std::span<const TEmbeddedResource>(Table, ${n});\n}\n\n")
  string(APPEND text "}  // namespace mv::detail\n")
  # Rewrite only on change, so that an unchanged set does not recompile.
  if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${OUT}" "${text}")
  return()
endif()

set(MV_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# Adds the generated source holding every file of DIR to TARGET. GENERATED_DIR names a folder
# of the build tree laid out the same way, whose GENERATED_FILES are made by custom commands
# of the same CMakeLists (resources made at build time from the system's data).
function(mv_embed_resources target dir)
  cmake_parse_arguments(EMB "" "GENERATED_DIR" "GENERATED_FILES" ${ARGN})
  file(GLOB_RECURSE res_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dir}/*")
  set(out "${CMAKE_BINARY_DIR}/generated/EmbeddedResources.cpp")
  # The hash of the file list is part of the command, so that removing a file regenerates.
  string(SHA1 list_hash "${res_files};${EMB_GENERATED_FILES}")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DRES_DIR=${dir} -DGEN_DIR=${EMB_GENERATED_DIR} -DOUT=${out}
            -DRES_LIST=${list_hash} -P ${MV_EMBED_SCRIPT}
    DEPENDS ${res_files} ${EMB_GENERATED_FILES} ${MV_EMBED_SCRIPT}
    COMMENT "Embedding built-in resources"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
