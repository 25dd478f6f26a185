# Writes OUTPUT, a C++ source holding the demo installation's text files (install/demo, UTF-8)
# byte for byte, so that `blendtab install DIR --demo` needs nothing beside itself.
#   cmake -DOUTPUT=file.cpp -DSOURCE=install/demo -P embed_demo.cmake
file(GLOB top RELATIVE "${SOURCE}" "${SOURCE}/*.utf8")
file(GLOB reports RELATIVE "${SOURCE}" "${SOURCE}/reports/*.utf8")
list(SORT top)
list(SORT reports)
set(arrays "")
set(entries "")
set(n 0)
foreach(relative IN LISTS top reports)
  file(READ "${SOURCE}/${relative}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
  get_filename_component(name "${relative}" NAME)
  string(REGEX REPLACE "\\.utf8$" "" name "${name}")
  # MAIN.INI stands in the installation's folder; the rest in its code-table folder.
  if(name STREQUAL "MAIN.INI")
    set(home "false")
  else()
    set(home "true")
  endif()
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(APPEND arrays "const unsigned char file${n}[] = {\n    ${bytes}};\n")
  string(APPEND entries "      {\"${name}\", ${home}, text(file${n}, ${size})},\n")
  math(EXPR n "${n} + 1")
endforeach()
set(text "// Made by tools/blendtab/embed_demo.cmake from install/demo: do not edit.
#include \"demo_files.h\"

namespace blend {
namespace {

std::string_view text(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

${arrays}
}  // namespace

const std::vector<DemoFile>& demoFiles() {
  static const std::vector<DemoFile> files = {
${entries}  };
  return files;
}

}  // namespace blend
")
file(WRITE "${OUTPUT}" "${text}")
