/*
 * Builds the upload text of one table record: a command prefix followed by fields separated by
 * "|". Fields accumulates the text while reading the table's current record. Each record function
 * calls it in the exact field order the server expects, so reordering calls changes what is sent.
 * glue appends without a separator, which turns the station id padded to ten characters and the
 * key fields after it into a single field.
 */
#include "upload_records.h"

#include "data/date.h"
#include "data/format.h"
#include "data/text_util.h"
#include "data/value_helpers.h"

namespace blend {
namespace {

// raw is the only method that adds a separator. first_ suppresses it before the first field, so
// the command prefix and the first field touch.
class Fields {
 public:
  Fields(std::string_view command, const Table& table) : out_(command), table_(table) {}

  Fields& raw(std::string_view text) {
    if (!first_) out_ += '|';
    first_ = false;
    out_ += text;
    return *this;
  }
  // Glued to the field before it, without a separator.
  Fields& glue(std::string_view name) {
    out_ += table_.rawField(name);
    return *this;
  }
  Fields& full(std::string_view name) { return raw(table_.rawField(name)); }
  Fields& trimmed(std::string_view name) { return raw(trim(table_.rawField(name))); }
  Fields& text(std::string_view name) { return raw(TEXTTRIM(table_.rawField(name))); }
  // A field that does not hold a date still takes its place, as the DTOS text of a default Date.
  Fields& date(std::string_view name) {
    const Value v = table_.field(name);
    return raw(DTOS(v.isDate() ? v.date() : Date()));
  }
  // The number is formatted to the CFORMAT picture and then trimmed. A non-numeric field is
  // written as 0 in that picture.
  Fields& qty(std::string_view name, std::string_view picture) {
    return raw(trim(transformNumber(number(name), picture)));
  }
  double number(std::string_view name) const {
    const Value v = table_.field(name);
    return v.isNumber() ? v.number() : 0.0;
  }
  // Moves the text out, so the builder is left empty; call it once, after the last field.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  const Table& table_;
  bool first_ = true;
};

std::string numbered(const char* stem, int n) {
  return stem + std::to_string(n);
}

}  // namespace

std::string linkId(const Settings& settings) {
  return trim(settings.CSERIAL);
}

// resize pads with blanks or cuts: "ST1" becomes "ST1" plus seven blanks, and a twelve-character
// id loses its last two characters.
std::string linkId10(const Settings& settings) {
  std::string id = linkId(settings);
  id.resize(10, ' ');
  return id;
}

std::string headerRecord(const Settings& settings, const Table& wdata,
                         std::string_view companyName) {
  Fields f(kHeaderCommand, wdata);
  // With id "ST1" and INDENT "0001", the first field reads "ST1" plus seven blanks followed by
  // "0001".
  f.raw(linkId10(settings)).glue("INDENT");
  f.full("NUMBER").date("DATE").full("TIME");
  f.raw(TEXTTRIM(companyName));
  f.text("REMARK1").text("REMARK2").text("REMARK3");
  f.full("STAFF").raw(linkId(settings));
  return f.take();
}

std::string detailRecord(const Settings& settings, const Table& detail) {
  const std::string& picture = settings.CFORMAT;
  Fields f(kDetailCommand, detail);
  f.raw(linkId10(settings)).glue("INDENT").glue("INDENT2");
  f.date("DOC_DATE").date("DATE").full("TIME");
  f.trimmed("FORMULA").trimmed("UNIT").qty("QTY", picture).qty("QUANTITY", picture);
  // PRICE is rounded to two decimals in a width of 10, then trimmed, for example 12.5 becomes
  // "12.50".
  f.raw(trim(STR(Number{f.number("PRICE"), 2}, 10, 2)));
  // Eight groups in turn, AGG1 TARGET1 ACTUAL1 COST1 up to AGG8 TARGET8 ACTUAL8 COST8, thirty-two
  // fields in all.
  for (int i = 1; i <= 8; ++i) {
    f.trimmed(numbered("AGG", i)).qty(numbered("TARGET", i), picture);
    f.qty(numbered("ACTUAL", i), picture).qty(numbered("COST", i), picture);
  }
  // The trimmed id closes the record as its own field, besides the padded one that starts it.
  f.full("STAFF").full("STAT").raw(linkId(settings));
  return f.take();
}

std::string batchRecord(const Settings& settings, const Table& batching) {
  const std::string& picture = settings.CFORMAT;
  Fields f(kBatchCommand, batching);
  f.raw(linkId10(settings)).glue("INDENT").glue("INDENT2").glue("ITEM");
  f.date("DOC_DATE").date("DATE").full("TIME");
  for (int i = 1; i <= 8; ++i)
    f.qty(numbered("TARGET", i), picture).qty(numbered("ACTUAL", i), picture);
  f.full("STAFF").full("STAT").raw(linkId(settings));
  return f.take();
}

}  // namespace blend
