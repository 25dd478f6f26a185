#include "link_run.h"

#include "data/layouts.h"
#include "data/table/access.h"
#include "data/text_util.h"
#include "link_protocol.h"
#include "upload_records.h"

namespace blend {

std::string TCPIP(LinkTransport& transport, std::string_view body) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    std::string reply = transport.SENDTCP(body);
    if (!reply.empty()) return reply;
  }
  return {};
}

LinkRun::LinkRun(Context& context, Workspace& tables, LinkTransport& transport, int mode)
    : mode(mode), context(context), tables(tables), transport(transport) {}

void LinkRun::step() {
  switch (CINTERS) {
    case kLinkCheck:
      check();
      break;
    case kLinkDownload:
      downloadFormulas(*this);
      break;
    case kLinkUpload:
      upload();
      break;
    default:
      break;
  }
}

void LinkRun::runToClose() {
  while (!closing()) step();
}

void LinkRun::check() {
  const Settings& s = context.settings;
  if (!OPEN(context, tables, s.CDRV1, "FORMULA", "CODE", false, "FORMULA", "FORMULA")) {
    CINTERS = kLinkClose;
  } else {
    Table& formula = *tables.current();
    formula.goTop();
    const std::string stamp =
        formula.eof() ? std::string(16, ' ') : std::string(formula.rawField("UPDATE"));
    // Nothing of the reply is trusted beyond its length: a stamp is 16 characters.
    CLASTFORM = TCPIP(transport, "command=check&data=" + linkId(s));
    if (CLASTFORM.size() == 16) {
      if (CLASTFORM == stamp) {
        CFMCHECK = "UPDATE FORMULA : UpDate";
        CFMUPDATE = "FORMULA TRANSFER : Skip";
        show(2);
        CINTERS = mode == kLinkManual ? kLinkDownload : kLinkUpload;
      } else {
        CFMCHECK = "UPDATE FORMULA : Re-Load";
        CINTERS = kLinkDownload;
      }
    } else {
      CFMCHECK = "UPDATE FORMULA : " + (CLASTFORM.empty() ? std::string("Link Error") : CLASTFORM);
      CINTERS = kLinkClose;
    }
  }
  tables.closeAll();
  show(1);
  beep();
}

namespace {

struct Pass {
  std::string_view alias;
  std::string_view label;
};

bool openUploadTables(Context& ctx, Workspace& tables) {
  bool all = OPEN(ctx, tables, ctx.settings.CDRV1, "COMPANY", "CODE", false, "COMPANY", "COMPANY");
  for (std::string_view name : {"BATCHING", "DETAIL", "WDATA"}) {
    const TableLayout* layout = findLayout(name);
    all = OPEN(ctx, tables, ctx.settings.CDRV2, name, layout->indexKey, false, name, name) && all;
  }
  return all;
}

// The first row, in index order, that the server has not acknowledged (deleted rows too).
bool findPending(Table& t) {
  for (t.goTop(); !t.eof(); t.skip()) {
    if (trim(t.rawField("LINK")).empty()) return true;
  }
  return false;
}

std::string recordText(const Settings& s, Workspace& tables, std::string_view alias) {
  Table& t = *tables.table(alias);
  if (alias == "WDATA") {
    Table& company = *tables.table("COMPANY");
    const std::string code(t.rawField("COMPANY"));
    const bool known = company.seek(code) && !trim(code).empty();
    return headerRecord(s, t, known ? company.rawField("NAME") : std::string_view());
  }
  if (alias == "DETAIL") return detailRecord(s, t);
  return batchRecord(s, t);
}

}  // namespace

void LinkRun::upload() {
  if (openUploadTables(context, tables)) {
    const Pass passes[] = {{"WDATA", "TRANSFER DATA : "},
                           {"DETAIL", "TRANSFER DETAIL : "},
                           {"BATCHING", "TRANSFER BATCH : "}};
    bool goOn = true;
    for (const Pass& pass : passes) {
      int counts[3] = {0, 0, 0};
      Table& t = *tables.table(pass.alias);
      while (goOn && findPending(t)) {
        const std::string sent = recordText(context.settings, tables, pass.alias);
        const Acknowledgement ack = acknowledgementOf(TCPIP(transport, sent));
        if (ack == Acknowledgement::None) {
          goOn = false;
          break;
        }
        // The mark says "the server has this row as it stands". Another station may have
        // saved the row (and blanked its mark) since it was read: then it stays pending and
        // goes again as it now is, rather than be marked sent with changes the server never saw.
        tables.select(pass.alias);
        const bool marked = writeUpdate(context, tables, [&](Table& row) {
          if (recordText(context.settings, tables, pass.alias) == sent)
            row.setField("LINK", Value("X"));
        });
        // A mark that cannot be written would send the same row for ever: stop here.
        if (!marked) goOn = false;
        ++counts[static_cast<int>(ack) - 1];
        CTRDATA = std::string(pass.label) + "A=" + std::to_string(counts[0]) +
                  ",R=" + std::to_string(counts[1]) + ",C=" + std::to_string(counts[2]);
        show(3);
      }
      if (!goOn) break;
    }
  }
  beep();
  CINTERS = kLinkClose;
  tables.closeAll();
}

}  // namespace blend
