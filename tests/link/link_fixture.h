#pragma once
// What the link tests share: an installation's tables in a fresh folder with rows written
// straight into them, a station context whose operator answers from a script, and a transport
// that answers from a function and keeps every body it was given.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/text_util.h"
#include "link/link_run.h"
#include "link/link_transport.h"
#include "production_fixture.h"

namespace blend::test {

class ScriptedLink : public LinkTransport {
 public:
  std::function<std::string(const std::string& body)> answer = [](const std::string&) {
    return std::string();
  };
  std::vector<std::string> bodies;
  std::string SENDTCP(std::string_view body) override {
    bodies.emplace_back(body);
    return answer(bodies.back());
  }
};

using Fields = std::vector<std::pair<std::string, Value>>;

// The production tests' installation, with the link's settings.
class LinkFixture : public ProductionFixture {
 protected:
  LinkFixture() {
    settings.CFORMAT = "999999.9";
    settings.CSERIAL = " PLANT01 ";
    settings.CDSIZE = "40";
    settings.CUSENET = "1";
  }

  // A row appended behind the station's back; the next open rebuilds the index.
  void add(const std::string& table, const Fields& fields, bool deleted = false) {
    ScriptedErrors quiet;
    Table t(quiet);
    ASSERT_TRUE(t.open(dir / (table + ".DBF"), OpenMode::Exclusive));
    ASSERT_TRUE(t.append());
    for (const auto& [name, value] : fields) ASSERT_TRUE(t.setField(name, value)) << name;
    if (deleted) {
      ASSERT_TRUE(t.deleteRecord());
    }
    t.close();
    std::filesystem::remove(dir / (table + ".NTX"));
  }

  // Every record of a table (in record order) through a callback.
  void each(const std::string& table, const std::function<void(Table&)>& look) {
    ScriptedErrors quiet;
    Table t(quiet);
    ASSERT_TRUE(t.open(dir / (table + ".DBF"), OpenMode::Shared));
    for (std::uint32_t r = 1; r <= t.recCount(); ++r) {
      t.goTo(r);
      look(t);
    }
  }
  std::vector<std::string> links(const std::string& table) {
    std::vector<std::string> out;
    each(table, [&](Table& t) { out.emplace_back(t.rawField("LINK")); });
    return out;
  }
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    each("FORMULA", [&](Table& t) { out.push_back(trim(t.rawField("CODE"))); });
    return out;
  }

  LinkRun run(int mode) { return LinkRun(ctx, tables, link, mode); }

  ScriptedLink link;
};

}  // namespace blend::test
