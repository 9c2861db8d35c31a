# Built-in resources: every file below resources/ is compiled into the program as a byte
# array. The first folder below resources/ is the resource type, the file name without its
# last extension is the resource name (resources/TIPS/TIPS.lines -> type TIPS, name TIPS);
# the extension tells the loader how to turn the file into the resource's bytes.
#
# Used two ways:
#   include(cmake/EmbedResources.cmake) + mv_embed_resources(target dir)   (configure time)
#   cmake -DRES_DIR=... -DOUT=... -P cmake/EmbedResources.cmake           (build step)

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${RES_DIR}" "${RES_DIR}/*")
  list(SORT files)
  set(body "")
  set(entries "")
  set(n 0)
  foreach(rel IN LISTS files)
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
    file(READ "${RES_DIR}/${rel}" hex HEX)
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

# Adds the generated source holding every file of DIR to TARGET.
function(mv_embed_resources target dir)
  file(GLOB_RECURSE res_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dir}/*")
  set(out "${CMAKE_BINARY_DIR}/generated/EmbeddedResources.cpp")
  # The hash of the file list is part of the command, so that removing a file regenerates.
  string(SHA1 list_hash "${res_files}")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DRES_DIR=${dir} -DOUT=${out} -DRES_LIST=${list_hash}
            -P ${MV_EMBED_SCRIPT}
    DEPENDS ${res_files} ${MV_EMBED_SCRIPT}
    COMMENT "Embedding built-in resources"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
