// libFuzzer target: any bytes as a table and its index (the first two bytes say where the
// table ends and the index begins), opened by a station and read every way it reads: walks in
// both orders, key searches, positions, direct moves, the check. Nothing may crash, hang or
// leak, whatever the files hold.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/table/expression_keys.h"
#include "data/table/table_check.h"
#include "data/table/workspace.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::size_t split = std::min<std::size_t>(size - 2, data[0] | data[1] << 8);
  const std::string table(reinterpret_cast<const char*>(data) + 2, split);
  const std::string index(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);
  const std::filesystem::path& dir = fuzz::scratchFolder();
  fuzz::writeFile(dir / "T.DBF", table);
  fuzz::writeFile(dir / "T.NTX", index);

  fuzz::Defaulting errors;
  blend::Workspace ws(errors);
  ws.setKeyCompiler(blend::expressionKeys(ws, errors));
  blend::Table* t = ws.open(dir / "T.DBF", "T", blend::OpenMode::Shared);
  if (!t) return 0;
  const std::uint32_t count = t->recCount();
  t->attachIndex(dir / "T.NTX");
  // Walks are bounded by what the table holds: a damaged index may list records many times.
  const std::uint32_t limit = count + 16;
  std::uint32_t steps = 0;
  for (t->goTop(); !t->eof() && steps < limit; t->skip(), ++steps) {
    t->keyPosition();
    for (int f = 0; f < static_cast<int>(t->fields().size()); ++f) t->field(f);
  }
  steps = 0;
  for (t->goBottom(); !t->bof() && !t->eof() && steps < limit; t->skip(-1), ++steps) t->keyPosition();
  for (std::size_t i = 0; i + 1 < index.size() && i < 64; i += 8) t->seek(index.substr(i, 1 + i % 5), i % 16 == 0);
  t->seek("");
  t->skip(3);
  t->skip(-7);
  t->goTo(count / 2 + 1);
  t->goTo(count + 5);
  t->setOrder(0);
  for (t->goTop(), steps = 0; !t->eof() && steps < limit; t->skip(), ++steps) t->deleted();
  ws.closeAll();
  blend::checkTable(dir / "T.DBF", dir / "T.NTX");
  return 0;
}
