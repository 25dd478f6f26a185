// What the administrator's check finds beyond the index: records held twice under a key that
// must be unique, blank live records, field descriptors that do not describe the records; and
// what its repair mends and what it leaves for a person.

#include "data/table/table_check.h"
#include "table_fixture.h"

namespace blend::test {
namespace {

class Check : public TableFixture {
 protected:
  // The header is the 32-byte file header, two 32-byte field descriptors and one end byte, so 97.
  // A record is one deletion flag plus CODE's 6 and NAME's 10 bytes, so 17.
  static constexpr std::size_t kHeader = 32 * 2 + 33, kRecord = 1 + 6 + 10;

  void SetUp() override {
    makeTable("T.DBF", {{"CODE", 'C', 6, 0}, {"NAME", 'C', 10, 0}},
              {{"A", "alpha"}, {"B", "beta"}, {"C", "gamma"}});
    // Opened exclusively and indexed on CODE, so each test starts from records and index in
    // agreement.
    Table t(errors, fieldJoinKeys());
    ASSERT_TRUE(t.open(file("T.DBF"), OpenMode::Exclusive));
    ASSERT_TRUE(t.buildIndex(file("T.NTX"), "CODE"));
  }

  // Records put after the last one as another writer would, the count raised over them.
  void appendRaw(const std::vector<std::string>& records) {
    std::string bytes = bytesOf(file("T.DBF"));
    // The appended records must go before the end mark, which is put back after them.
    bytes.pop_back();  // the end mark
    for (const std::string& r : records) bytes += r;
    bytes += '\x1A';
    // Byte 4 begins the header's record count. Only its lowest byte is set, which is enough for
    // these few records. For example, 3 records plus 4 appended give a size of 97 + 7·17 + 1 =
    // 217, and (217 − 97 − 1) / 17 = 7.
    bytes[4] = static_cast<char>((bytes.size() - kHeader - 1) / kRecord);
    writeBytes(file("T.DBF"), bytes);
  }
  std::string record(std::uint32_t recno) {
    // Record n starts at 97 + (n − 1)·17, so record 3 is read from byte 131.
    return bytesOf(file("T.DBF")).substr(kHeader + (recno - 1) * kRecord, kRecord);
  }
  void patchHeader(std::size_t at, const std::string& bytes) {
    std::string all = bytesOf(file("T.DBF"));
    all.replace(at, bytes.size(), bytes);
    writeBytes(file("T.DBF"), all);
  }

  TableCheck check() { return checkTable(file("T.DBF"), file("T.NTX"), 20, rules); }

  // The rules name CODE as the key to check for records held twice. A check without rules does not
  // look for them, as the assertion at 329 shows.
  CheckRules rules{"CODE", true};
};

TEST_F(Check, RecordsHeldTwiceAndBlankLiveRecordsAreFoundAndOnlyExactCopiesMended) {
  std::string differing = record(3);
  // Offset 7 passes the flag and CODE, so only NAME changes: the copy keeps code "C" but is not
  // the same record.
  differing.replace(7, 10, "other     ");
  std::string deletedCopy = record(1);
  // A '*' in the first byte marks the record deleted.
  deletedCopy[0] = '*';
  // 4: a copy of 2, as a pack killed half-way left it; 5: blank and live; 6: C again, but not
  // the same record; 7: a deleted copy of 1, which is no duplicate.
  appendRaw({record(2), " " + std::string(kRecord - 1, ' '), differing, deletedCopy});

  const TableCheck found = check();
  EXPECT_FALSE(found.consistent());
  // Record 7 shares record 1's key but is deleted, so only the pairs 2/4 and 3/6 count.
  ASSERT_EQ(found.duplicates.size(), 2u);
  EXPECT_EQ(found.duplicates[0].earlier, 2u);
  EXPECT_EQ(found.duplicates[0].later, 4u);
  EXPECT_EQ(found.duplicates[1].earlier, 3u);
  EXPECT_EQ(found.duplicates[1].later, 6u);
  EXPECT_EQ(found.blankRecords, std::vector<std::uint32_t>{5});
  const auto said = [&](const TableCheck& c, const std::string& text) {
    return std::any_of(c.findings.begin(), c.findings.end(),
                       [&](const std::string& f) { return f.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(said(found, "records 2 and 4 have the same CODE \"B\""));
  EXPECT_TRUE(said(found, "record 5 is blank and not marked deleted"));
  EXPECT_TRUE(checkTable(file("T.DBF"), file("T.NTX")).duplicates.empty())
      << "a table without rules has none checked";

  const TableRepair repair = repairTable(file("T.DBF"), file("T.NTX"), "CODE", rules);
  ASSERT_TRUE(repair.done) << repair.why;
  EXPECT_EQ(repair.mended, (std::vector<std::string>{"record 5: blank, marked deleted",
                                                     "record 4: a copy of record 2, marked deleted"}));
  ASSERT_EQ(repair.unmended.size(), 1u);
  EXPECT_NE(repair.unmended[0].find("records 3 and 6 have the same CODE \"C\" and differ"),
            std::string::npos);
  EXPECT_EQ(record(4)[0], '*');
  EXPECT_EQ(record(5)[0], '*');
  // Records 3 and 6 differ in NAME, so the repair leaves both live for a person to choose.
  EXPECT_EQ(record(6)[0], ' ') << "which of 3 and 6 is right is not guessed";

  const TableCheck after = check();
  // After the repair, the one finding left is the unmended 3/6 pair.
  EXPECT_EQ(after.findings.size(), 1u);
  EXPECT_TRUE(said(after, "records 3 and 6"));
}

TEST_F(Check, FieldDescriptorsThatDoNotDescribeTheRecordsAreListed) {
  // In each descriptor the name sits at offset 0, the type at 11 and the width at 16.
  const std::size_t code = 32, name = 64;  // the two descriptors
  const struct {
    const char* what;
    std::size_t at;
    std::string bytes;
    const char* finding;
    bool mended;  // by the repair
  } cases[] = {
      {"a name in lower case", name, "name", "field 2 \"name\": its name has bytes other than", true},
      {"a byte of another code page", name + 1, "\x8C", "field 2 \"N\\x8CME\": its name has bytes", false},
      {"a name given twice", name, std::string("CODE\0", 5), "field 2 \"CODE\" has the name of field 1", false},
      {"an unknown type", code + 11, "Q", "field 1 \"CODE\": type \"Q\" is not one this engine reads", false},
      {"a date of another width", code + 11, "D", "field 1 \"CODE\": a date field is 8 wide", false},
      {"a field past the record", name + 16, "\x0F", "field 2 \"NAME\" ends at byte 21, past the record length 17", false},
      {"a record not all described", name + 16, "\x08", "the fields describe 14 bytes of the 17-byte records", false},
      {"no end to the descriptors", 96, "\x20", "the field descriptors do not end where the header length (97) says", false},
  };
  const std::string table = bytesOf(file("T.DBF"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The repair in the previous case may have rewritten the file, so each case restores the
    // original bytes before patching. For example, setting NAME's width to 8 leaves 6 + 8 = 14
    // described bytes of the 17.
    writeBytes(file("T.DBF"), table);
    patchHeader(c.at, c.bytes);
    const TableCheck found = check();
    EXPECT_FALSE(found.consistent());
    ASSERT_FALSE(found.findings.empty());
    // Only the start of the first finding is compared, since the rest of its text varies.
    EXPECT_EQ(found.findings[0].substr(0, std::string_view(c.finding).size()), c.finding);

    const TableRepair repair = repairTable(file("T.DBF"), file("T.NTX"), "CODE", rules);
    // Only the lower-case name is mended. A case either has mended lines and none unmended, or the
    // reverse, and only a mended table checks consistent.
    EXPECT_EQ(!repair.mended.empty(), c.mended);
    EXPECT_EQ(repair.unmended.empty(), c.mended);
    EXPECT_EQ(check().consistent(), c.mended);
  }
}

}  // namespace
}  // namespace blend::test
