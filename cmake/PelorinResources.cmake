# Resources embedded in modules, the products' artwork and test pictures made at build time.

# pelorin_artwork(<output.bmp|output.tga> quorvin <product name> <id>)
# pelorin_artwork(<output.bmp|output.tga> tolvane <id>)
# One picture of the products' artwork, drawn by pelorin-artwork from its tables.
function(pelorin_artwork output)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND pelorin-artwork ${output} ${ARGN}
    DEPENDS pelorin-artwork
    COMMENT "Artwork ${output}"
    VERBATIM)
endfunction()

# Test pictures:
# pelorin_placeholder_bitmap(<output.bmp> ID <id> WIDTH <w> HEIGHT <h> [IMAGES <n>] [LABEL <text>]
#                            [HOTSPOTS <"left,top,right,bottom,value">...])
# A 24-bit BMP of w x h holding n sub-images stacked from the top. Each has its own fill,
# a label, and a 3 x 3 marker at (1, 1) whose red is the id (less 10000 for ids above it),
# green the sub-image's index and blue 0xA5. Hot spots get another fill and a marker at
# their own (left + 1, top + 1) whose green is the hot spot's value.
function(pelorin_placeholder_bitmap output)
  cmake_parse_arguments(B "" "ID;WIDTH;HEIGHT;IMAGES;LABEL" "HOTSPOTS" ${ARGN})
  if(NOT B_IMAGES)
    set(B_IMAGES 1)
  endif()
  if(NOT DEFINED B_LABEL)
    set(B_LABEL "${B_ID}")
  endif()
  set(spots)
  foreach(spot IN LISTS B_HOTSPOTS)
    list(APPEND spots --hotspot ${spot})
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND pelorin-bmpgen ${output} ${B_ID} ${B_WIDTH} ${B_HEIGHT} ${B_IMAGES} "${B_LABEL}" ${spots}
    DEPENDS pelorin-bmpgen
    COMMENT "Placeholder bitmap ${B_ID}"
    VERBATIM)
endfunction()

# pelorin_embed_resources(<target> [BITMAP <id> <file>]... [ICON <id> <file>]... [DIALOG <id> <file>]...
#                         [TYPE <type> <id> <file>]...)
# Embeds the files in <target> with .incbin and registers them under the module that
# contains them when it is loaded (removed again when it is unloaded): FindResource,
# LoadResource and LoadBitmap then find them by that module and id.
function(pelorin_embed_resources target)
  set(entries)
  set(files)
  set(args ${ARGN})
  list(LENGTH args n)
  set(i 0)
  while(i LESS n)
    list(GET args ${i} kind)
    if(kind STREQUAL "BITMAP" OR kind STREQUAL "ICON" OR kind STREQUAL "DIALOG")
      math(EXPR a "${i} + 1")
      math(EXPR b "${i} + 2")
      list(GET args ${a} id)
      list(GET args ${b} file)
      set(type "win::RT_${kind}")
      math(EXPR i "${i} + 3")
    elseif(kind STREQUAL "TYPE")
      math(EXPR t "${i} + 1")
      math(EXPR a "${i} + 2")
      math(EXPR b "${i} + 3")
      list(GET args ${t} typename)
      list(GET args ${a} id)
      list(GET args ${b} file)
      set(type "\"${typename}\"")
      math(EXPR i "${i} + 4")
    else()
      message(FATAL_ERROR "pelorin_embed_resources: BITMAP, ICON, DIALOG or TYPE expected, got ${kind}")
    endif()
    list(APPEND entries "${type}|${id}|${file}")
    list(APPEND files ${file})
  endwhile()

  string(MAKE_C_IDENTIFIER "${target}" prefix)
  set(asm "")
  set(decls "")
  set(regs "")
  set(k 0)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 type)
    list(GET parts 1 id)
    list(GET parts 2 file)
    set(sym "pelorin_res_${prefix}_${k}")
    string(APPEND asm "  .global ${sym}\n  .hidden ${sym}\n  .global ${sym}_end\n  .hidden ${sym}_end\n  .balign 16\n${sym}:\n  .incbin \"${file}\"\n${sym}_end:\n")
    string(APPEND decls "extern \"C\" const unsigned char ${sym}[];\nextern \"C\" const unsigned char ${sym}_end[];\n")
    string(APPEND regs "    win::resources::Register(module, ${type}, ${id}, ${sym}, static_cast<std::size_t>(${sym}_end - ${sym}));\n")
    math(EXPR k "${k} + 1")
  endforeach()

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  file(GENERATE OUTPUT ${dir}/resources.S CONTENT
"  .section .rodata
${asm}  .section .note.GNU-stack,\"\",@progbits
")
  file(GENERATE OUTPUT ${dir}/resources.cpp CONTENT
"// Generated: registers the resources embedded in this module.
#include <cstddef>

#include \"win/dialog.h\"
#include \"win/module.h\"
#include \"win/resource.h\"

${decls}
namespace {

struct Registration {
  win::HMODULE module = nullptr;
  Registration() {
    module = win::ModuleFromAddress(static_cast<const void*>(&module_anchor));
${regs}  }
  ~Registration() { win::resources::UnregisterModule(module); }
  static const char module_anchor;
};
const char Registration::module_anchor = 0;
const Registration registration;

}  // namespace
")
  set_source_files_properties(${dir}/resources.S PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE ${dir}/resources.S ${dir}/resources.cpp)
  target_link_libraries(${target} PRIVATE platform)
endfunction()
