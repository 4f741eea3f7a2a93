// Fuzz target of [xml.load] and the path language of the XML queries. The
// input is an XML file, a NUL, then one query path a line; the file is
// loaded as [xml.load] loads it and each path is asked with [xml.get] and
// [xml.locate] (conditions included), then the tree is written back out.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "editor/tests/fuzz/fuzz_engine.h"
#include "editor/xml/xml_engine.h"
#include "editor/xml/xml_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzEngine::fresh();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view file = input.substr(0, nul);
  std::string_view queries = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  std::ofstream("in.xml", std::ios::binary | std::ios::trunc)
      .write(file.data(), static_cast<std::streamsize>(file.size()));
  xml_load("in.xml");
  for (int asked = 0; !queries.empty() && asked < 32; ++asked) {
    const std::size_t end = queries.find('\n');
    const std::string_view path = queries.substr(0, end);
    split_xml_path(path);
    xml_get(path);
    xml_locate(path);
    xml_move('c', path);
    queries = end == std::string_view::npos ? std::string_view() : queries.substr(end + 1);
  }
  xml_save("out.xml");
  free_xml_documents();
  return 0;
}
