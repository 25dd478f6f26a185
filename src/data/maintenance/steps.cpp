#include "steps.h"

#include "data/system_errors.h"
#include "data/table/access.h"

namespace blend {

bool rangeInOrder(Date from, Date to) { return !from.empty() && !to.empty() && from <= to; }

}  // namespace blend

namespace blend::maintenance {

std::string StepErrors::reasons() const {
  std::string text;
  for (const std::string& s : seen) text += (text.empty() ? "" : "; ") + s;
  return text;
}

ErrorAnswer StepErrors::handle(const ErrorRecord& error) {
  seen.push_back(errorRecordText(error));
  return ErrorAnswer::giveUp();
}

bool rangeTaken(Context& ctx, Date from, Date to, std::string_view undone, std::string_view title) {
  if (rangeInOrder(from, to)) return true;
  ctx.ui.message("ช่วงวันที่ " + DTOC(from) + " ถึง " + DTOC(to) +
                     " ไม่ถูกต้อง วันเริ่มต้นต้องไม่อยู่หลังวันสุดท้าย จึงไม่ได้" + std::string(undone),
                 title, MessageKind::Warning);
  return false;
}

std::string joined(std::string_view dir, std::string_view name) {
  std::string text(dir);
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
  return text + std::string(name);
}

std::string withoutExtension(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t sep = path.find_last_of("\\/");
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep))
    return std::string(path);
  return std::string(path.substr(0, dot));
}

Step openWithin(Context& ctx, Workspace& ws, std::string_view file, bool exclusive,
                std::string_view alias) {
  const double start = ctx.clock.secondsSinceMidnight();
  if (NET_USE(ctx, ws, file, exclusive, kOpenWait, alias)) return Step::Done;
  // NET_USE gives up at once on a failure that waiting will not cure; only a busy table keeps
  // it trying until the wait has passed.
  return elapsedSince(ctx.clock, start) >= kOpenWait ? Step::Busy : Step::Failed;
}

std::string tableBytes(Table& table, const std::function<bool(Table&)>& keep, Date today,
                       std::uint32_t& count) {
  std::vector<FieldDef> defs;
  for (const Field& f : table.fields()) defs.push_back(f);
  DbfHeader header;
  std::string why;
  layoutFields(defs, header, why);  // the fields of an open table always lay out
  header.lastUpdate = today;
  std::string records;
  count = 0;
  for (table.goTop(); !table.eof(); table.skip(1)) {
    if (!keep(table)) continue;
    std::string record = table.deleted() ? "*" : " ";
    // The fields in their place in the record, as the header lays them out.
    for (const Field& f : header.fields) {
      const std::string_view raw = table.rawField(f.name);
      record.resize(static_cast<std::size_t>(f.offset), ' ');
      record += raw;
    }
    record.resize(header.recordLength, ' ');
    records += record;
    ++count;
  }
  header.count = count;
  return serializeDbfHeader(header) + records + '\x1A';
}

}  // namespace blend::maintenance
