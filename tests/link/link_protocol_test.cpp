// The bytes of an exchange: the request, the reply between the markers, the acknowledgement
// words, the address text; and the upload records field by field.
#include <gtest/gtest.h>

#include "data/cp874.h"
#include "link/formula_download.h"
#include "link/link_protocol.h"
#include "link/upload_records.h"
#include "link_fixture.h"

namespace blend {
namespace {

// Checks the exact bytes of a link exchange without a server: the HTTP request text, the reply cut
// from a response between its markers, how a ResponseCollector takes reads and when it stops, the
// acknowledgement words and the fields of a formula item. The upload records are built from rows
// that LinkFixture::add writes into real WDATA, DETAIL and BATCHING tables, then read back one
// record at a time through each() and split at their bars so every field can be compared.
TEST(LinkRequest, IsByteForByteWhatServersRead) {
  EXPECT_EQ(linkRequest("link.example", "command=check&data=S1"),
            "POST //main/link8.php HTTP/1.1\r\n"
            "Accept: */*\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Host: link.example\r\n"
            "Content-Length: 21\r\n"
            "Connection: close\r\n"
            "Cache-Control: no-cache\r\n"
            "\r\n"
            "command=check&data=S1\r\n");
  // Content-Length counts bytes of the body as stored (Thai is one byte a character).
  const std::string thai = "data=" + utf8ToCp874("ปุ๋ย");
  // "data=" is five bytes and the four Thai characters are one CP874 byte each, so 5 + 4 = 9; the
  // same text counted as UTF-8 would give 17.
  EXPECT_NE(linkRequest("h", thai).find("Content-Length: 9\r\n"), std::string::npos);
}

// The cases show the rule: take the text after the first [START] up to the first [STOP]; when that
// [STOP] comes before the [START], or either marker is missing, the reply is empty.
TEST(LinkReply, IsTheTextBetweenTheFirstMarkers) {
  const struct {
    const char* received;
    const char* reply;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n[START]APPEND[STOP]", "APPEND"},
      {"junk[START]a[STOP]b[START]c[STOP]", "a"},
      {"[START][STOP]", ""},
      {"[STOP][START]x", ""},
      {"[STOP]x[START]y[STOP]", ""},
      {"[START]no stop", ""},
      {"no start[STOP]", ""},
      {"[START][START]x[STOP]", "[START]x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(replyValue(c.received), c.reply) << c.received;
}

TEST(LinkReply, MarkersSplitAcrossReadsAreFoundAndTheWaitEndsAtTheStop) {
  const std::string response = "HTTP/1.1 200 OK\r\n\r\n[START]0123456789ABCDEF[STOP]tail";
  ResponseCollector c;
  size_t fed = 0;
  for (; fed < response.size() && !c.done(); ++fed) c.add(response.substr(fed, 1));
  // Adding 6 (the length of "[STOP]") means the last byte fed is the one that completes the
  // marker, so done() is already true then and "tail" is never added.
  EXPECT_EQ(fed, response.find("[STOP]") + 6);
  EXPECT_EQ(c.reply(), "0123456789ABCDEF");
}

// Each read adds another 64 KiB with no [STOP], so only the collector's own limit can end the
// loop; the cap of 1000 reads keeps the test from hanging if add never returns true.
TEST(LinkReply, AnEndlessResponseIsCutOffAtItsLimit) {
  ResponseCollector c;
  const std::string block(1 << 16, 'x');
  int reads = 0;
  while (!c.add("[START]" + block) && reads < 1000) ++reads;
  EXPECT_TRUE(c.full());
  EXPECT_EQ(c.received().size(), kMaxResponse);
  EXPECT_EQ(c.reply(), "");
}

// A reply counts only when it begins with the upper-case word: "APPENDED" and "CANCEL now" match,
// while a leading blank or lower case gives None.
TEST(LinkReply, AcknowledgementWords) {
  const std::pair<const char*, Acknowledgement> cases[] = {
      {"APPEND", Acknowledgement::Append},   {"APPENDED", Acknowledgement::Append},
      {"REFRESH", Acknowledgement::Refresh}, {"CANCEL now", Acknowledgement::Cancel},
      {"OK", Acknowledgement::None},         {"", Acknowledgement::None},
      {" APPEND", Acknowledgement::None},    {"append", Acknowledgement::None},
  };
  for (const auto& [reply, ack] : cases) EXPECT_EQ(acknowledgementOf(reply), ack) << reply;
}

TEST(FormulaItem, FieldsAndNumbersAsTheServerWritesThem) {
  // In order, the bar-separated fields are page, pages, position, total, code, name, capacity and
  // time, then a field the test does not check, eight bin names (agg), eight quantities (qty),
  // remarks and stamp.
  const FormulaItem f = readFormulaItem(
      "1|3|2|85| 15-15-15 |ปุ๋ย|1,250.5|60 s|20|A1|A2|||||| A8 |300|200|0|0|0|0|0|kg 7|r&m|ST");
  EXPECT_EQ(f.page, 1);
  EXPECT_EQ(f.pages, 3);
  EXPECT_EQ(f.position, 2);
  EXPECT_EQ(f.total, 85);
  EXPECT_EQ(f.code, " 15-15-15 ");  // texts as received, blanks included
  // The thousands comma is skipped: "1,250.5" reads as 1250.5.
  EXPECT_DOUBLE_EQ(f.capacity, 1250.5);
  // The number is read from text that also holds letters: "60 s" gives 60 and "kg 7" gives 7.
  EXPECT_DOUBLE_EQ(f.time, 60);
  EXPECT_EQ(f.agg[7], " A8 ");
  EXPECT_DOUBLE_EQ(f.qty[7], 7);
  EXPECT_EQ(f.remarks, "r&m");
  EXPECT_EQ(f.stamp, "ST");
  // Fields missing from a short item are left at zero or empty.
  const FormulaItem shortItem = readFormulaItem("1|1|1");
  EXPECT_EQ(shortItem.total, 0);
  EXPECT_EQ(shortItem.code, "");
  // "a&b&&c&" gives two items, so the list stops at the first empty piece and c is never reached.
  EXPECT_EQ(pageItems("a&b&&c&").size(), 2u);
  EXPECT_TRUE(pageItems("&").empty());
  EXPECT_EQ(formulaPageRequest("S1", 3, "40"), "command=formula&data=S1&page=3&list=40");
}

class UploadRecords : public test::LinkFixture {};

// Keeps empty fields: a body with n bars after the prefix gives n + 1 fields.
std::vector<std::string> split(const std::string& body, std::string_view prefix) {
  EXPECT_EQ(body.substr(0, prefix.size()), prefix);
  std::vector<std::string> out;
  std::string rest = body.substr(prefix.size());
  size_t start = 0;
  for (;;) {
    const size_t bar = rest.find('|', start);
    // When no bar is left, bar - start is huge and substr clamps it, which takes the rest of the
    // body.
    out.push_back(rest.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

TEST_F(UploadRecords, HeaderDetailAndBatchFieldByField) {
  settings.CSERIAL = "  LONGSERIAL-123  ";
  const std::string indent = "20240301080000D1        ";
  const std::string indent2 = "20240301080000L1        ";
  add("WDATA", {{"NUMBER", Value("0000000057")},
                {"DATE", Value(Date::fromYmd(2024, 3, 1))},
                {"TIME", Value("08:00:00")},
                {"COMPANY", Value("NOSUCH")},
                {"REMARK1", Value("  A&B|C  ")},
                {"REMARK2", Value(utf8ToCp874("ส่ง: 10/3"))},
                {"INDENT", Value(indent)},
                {"STAFF", Value("OP")}});
  add("DETAIL", {{"INDENT", Value(indent)},
                 {"INDENT2", Value(indent2)},
                 {"DOC_DATE", Value(Date::fromYmd(2024, 3, 1))},
                 {"TIME", Value("09:15:00")},
                 {"FORMULA", Value("F1")},
                 {"UNIT", Value("KG")},
                 {"QTY", Value(1234.56)},
                 {"QUANTITY", Value(0.0)},
                 {"PRICE", Value(1250.0)},
                 {"AGG1", Value("UREA")},
                 {"TARGET1", Value(500.0)},
                 {"ACTUAL1", Value(499.96)},
                 {"STAT", Value("2")},
                 {"STAFF", Value("OP")}});
  add("BATCHING", {{"INDENT", Value(indent)},
                   {"INDENT2", Value(indent2)},
                   {"ITEM", Value("0001")},
                   {"TARGET8", Value(12.0)},
                   {"STAT", Value("2")}});
  each("WDATA", [&](Table& t) {
    const auto f = split(headerRecord(settings, t, ""), kHeaderCommand);
    ASSERT_EQ(f.size(), 10u);
    // The serial is trimmed and then cut to ten characters: "  LONGSERIAL-123  " gives
    // "LONGSERIAL".
    EXPECT_EQ(f[0], "LONGSERIAL" + indent);  // ten characters of the serial, then the key
    EXPECT_EQ(f[1], "0000000057");
    EXPECT_EQ(f[2], "20240301");
    EXPECT_EQ(f[3], "08:00:00");
    EXPECT_EQ(f[4], "");
    // The record's own separators are replaced: '&' and '|' become '-' and the blanks around the
    // text are trimmed, so the field count stays fixed.
    EXPECT_EQ(f[5], "A-B-C");
    // ':' and '/' are replaced with '-' as well.
    EXPECT_EQ(f[6], utf8ToCp874("ส่ง- 10-3"));
    EXPECT_EQ(f[7], "");
    // STAFF is sent at its full field width, blanks included.
    EXPECT_EQ(f[8], "OP    ");
    EXPECT_EQ(f[9], "LONGSERIAL-123");  // the whole serial, trimmed
  });
  each("DETAIL", [&](Table& t) {
    const auto f = split(detailRecord(settings, t), kDetailCommand);
    ASSERT_EQ(f.size(), 44u);
    EXPECT_EQ(f[0], "LONGSERIAL" + indent + indent2);
    EXPECT_EQ(f[1], "20240301");
    EXPECT_EQ(f[2], "        ");  // an empty date
    EXPECT_EQ(f[3], "09:15:00");
    EXPECT_EQ(f[4], "F1");
    EXPECT_EQ(f[5], "KG");
    // With CFORMAT "999999.9" there is one decimal, so 1234.56 is sent as 1234.6.
    EXPECT_EQ(f[6], "1234.6");
    EXPECT_EQ(f[7], "0.0");
    EXPECT_EQ(f[8], "1250.00");
    EXPECT_EQ(f[9], "UREA");
    EXPECT_EQ(f[10], "500.0");
    // ACTUAL1 of 499.96 rounds to 500.0 at one decimal.
    EXPECT_EQ(f[11], "500.0");
    EXPECT_EQ(f[12], "0.0");
    EXPECT_EQ(f[13], "");  // AGG2
    EXPECT_EQ(f[41], "OP    ");
    EXPECT_EQ(f[42], "2");
    EXPECT_EQ(f[43], "LONGSERIAL-123");
  });
  each("BATCHING", [&](Table& t) {
    const auto f = split(batchRecord(settings, t), kBatchCommand);
    ASSERT_EQ(f.size(), 23u);
    // The batch key is the ten-character serial, both indents and the item number.
    EXPECT_EQ(f[0], "LONGSERIAL" + indent + indent2 + "0001");
    EXPECT_EQ(f[1], "        ");
    EXPECT_EQ(f[3], "        ");  // TIME at its full width
    EXPECT_EQ(f[18], "12.0");
    EXPECT_EQ(f[19], "0.0");
    EXPECT_EQ(f[20], "      ");
    EXPECT_EQ(f[21], "2");
    EXPECT_EQ(f[22], "LONGSERIAL-123");
  });
  // A short serial is padded to ten in front of the key.
  settings.CSERIAL = "P7";
  each("BATCHING", [&](Table& t) {
    EXPECT_EQ(split(batchRecord(settings, t), kBatchCommand)[0],
              "P7        " + indent + indent2 + "0001");
  });
}

}  // namespace
}  // namespace blend
