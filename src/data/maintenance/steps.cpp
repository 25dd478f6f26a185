/*
 * Helpers shared by the maintenance steps: date-range checks with an operator warning, path text
 * joins, a table open that tells a busy table from a failed one, and record copying and counting
 * over a table read in chunks. StepErrors gathers each table error's text and gives up on it, so a
 * step ends at once and can show reasons() in its own message. countRecords and copyRecords walk
 * the same fixed-length records; a RecordFilter, often a DateRange over an offset from
 * fieldOffset, decides which are kept. copyRecords lays out a header first, streams the kept
 * records through CopyBeside in runs, then finishes with the header's final count.
 */
#include "steps.h"

#include "data/system_errors.h"
#include "data/table/access.h"

namespace blend {

// An empty date on either side fails the check, as does a start after the end.
bool rangeInOrder(Date from, Date to) { return !from.empty() && !to.empty() && from <= to; }

}  // namespace blend

namespace blend::maintenance {

std::string StepErrors::reasons() const {
  std::string text;
  // Texts are joined with "; " between them, so one error gives its text alone and none gives an
  // empty string.
  for (const std::string& s : seen) text += (text.empty() ? "" : "; ") + s;
  return text;
}

// Giving up rather than retrying makes the failing table call end the step at once, with its text
// kept for reasons().
ErrorAnswer StepErrors::handle(const ErrorRecord& error) {
  seen.push_back(errorRecordText(error));
  return ErrorAnswer::giveUp();
}

// True with no message when the range is in order; otherwise the warning names both dates and the
// work in `undone` that was skipped, and the caller should stop.
bool rangeTaken(Context& ctx, Date from, Date to, std::string_view undone, std::string_view title) {
  if (rangeInOrder(from, to)) return true;
  ctx.ui.message("ช่วงวันที่ " + DTOC(from) + " ถึง " + DTOC(to) +
                     " ไม่ถูกต้อง วันเริ่มต้นต้องไม่อยู่หลังวันสุดท้าย จึงไม่ได้" + std::string(undone),
                 title, MessageKind::Warning);
  return false;
}

std::string joined(std::string_view dir, std::string_view name) {
  std::string text(dir);
  // A separator is added only when the directory has text and does not already end in one: "D:"
  // and "X" give "D:\X", ".\" and "X" give ".\X", and an empty directory gives "X" alone.
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
  return text + std::string(name);
}

std::string withoutExtension(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t sep = path.find_last_of("\\/");
  // A dot before the last separator belongs to a folder name: "C:\A.B\FILE" comes back unchanged,
  // while "DATA\SALES.DBF" gives "DATA\SALES".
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

int fieldOffset(const Table& table, std::string_view name) {
  const int i = table.fieldIndex(name);
  return i < 0 ? -1 : table.fields()[static_cast<std::size_t>(i)].offset;
}

bool DateRange::contains(std::string_view record) {
  // A record too short to hold the 8 date bytes at the offset is out of the range.
  if (offset_ < 0 || record.size() < static_cast<std::size_t>(offset_) + 8) return false;
  const std::string_view raw = record.substr(static_cast<std::size_t>(offset_), 8);
  // The date is converted again only when its 8 bytes differ from the previous record's; otherwise
  // the cached answer is reused.
  if (raw != last_) {
    last_.assign(raw);
    const Date d = STOD(raw);
    lastIn_ = from_ <= d && d <= to_;
  }
  return lastIn_;
}

std::uint32_t countRecords(Table& table, const RecordFilter& keep) {
  std::size_t rl = 1;
  // The record length is the end of the furthest field, never below 1, so the loop always advances
  // by at least one byte per record.
  for (const Field& f : table.fields()) rl = std::max<std::size_t>(rl, f.offset + f.width);
  std::uint32_t count = 0;
  // The callback returns true to read on; bytes past the last whole record in a chunk are not
  // counted.
  table.readChunks([&](std::uint32_t, std::string_view records) {
    for (std::size_t at = 0; at + rl <= records.size(); at += rl)
      if (keep(records.substr(at, rl))) ++count;
    return true;
  });
  return count;
}

bool copyRecords(Table& table, const RecordFilter& keep, Date today, const std::filesystem::path& target,
                 CopyBeside& copy, std::uint32_t& count, std::string& why) {
  std::vector<FieldDef> defs;
  for (const Field& f : table.fields()) defs.push_back(f);
  DbfHeader header;
  // The header is serialized once here only for its size, so that begin() can leave room for it;
  // the final header with the real count goes to finish().
  layoutFields(defs, header, why);  // the fields of an open table always lay out
  header.lastUpdate = today;
  // The copy's records are laid out as the table's (both from the same widths, in order), so
  // records go over as they are, runs of them at a time.
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (table.fields()[i].offset != header.fields[i].offset) {
      why = "ฟิลด์ของตารางวางไม่ตรงกับสำเนา";
      return false;
    }
  const std::size_t rl = header.recordLength;
  count = 0;
  if (!copy.begin(target, why, serializeDbfHeader(header).size())) return false;
  bool ok = true;
  const bool read = table.readChunks([&](std::uint32_t, std::string_view records) {
    std::size_t run = std::string_view::npos;  // where the run of records kept began
    // The loop stops at the first failed append, and the callback then returns false to end the
    // read.
    for (std::size_t at = 0; ok && at + rl <= records.size(); at += rl) {
      const bool kept = keep(records.substr(at, rl));
      if (kept) ++count;
      // A kept record opens a run only when none is open, and a dropped record closes any open
      // run. With 10-byte records kept, kept, dropped, kept, bytes 0 to 19 go out when the third
      // record is reached, and the run from 30 stays open to the chunk's end.
      if (kept && run == std::string_view::npos) {
        run = at;
      } else if (!kept && run != std::string_view::npos) {
        ok = copy.append(records.substr(run, at - run), why);
        run = std::string_view::npos;
      }
    }
    // An open run is flushed at the end of each chunk, so a run never spans two chunks.
    if (ok && run != std::string_view::npos) ok = copy.append(records.substr(run), why);
    return ok;
  });
  // When `ok` is false an append has already set `why`; only a read that stopped on its own gets
  // this text.
  if (ok && !read) why = "อ่านตารางไม่ครบ";
  // The end-of-file byte of the DBF layout follows the records and is written only when everything
  // before it succeeded.
  ok = ok && read && copy.append("\x1A", why);
  // The count is known only after the read, so it goes into the header written by finish().
  header.count = count;
  return ok && copy.finish(serializeDbfHeader(header), why);
}

}  // namespace blend::maintenance
