#include "formula_download.h"

#include <cstdio>

#include "data/table/access.h"
#include "data/text_util.h"
#include "data/value_helpers.h"
#include "link_run.h"
#include "upload_records.h"

namespace blend {

FormulaItem readFormulaItem(std::string_view item) {
  const auto number = [&](int k) { return SPLIT(item, k, "|", "N").number(); };
  const auto text = [&](int k) { return SPLIT(item, k, "|", "C").text(); };
  FormulaItem f;
  f.page = number(1);
  f.pages = number(2);
  f.position = number(3);
  f.total = number(4);
  f.code = text(5);
  f.name = text(6);
  f.capacity = number(7);
  f.time = number(8);
  f.discharge = number(9);
  for (int i = 0; i < 8; ++i) {
    f.agg[i] = text(10 + i);
    f.qty[i] = number(18 + i);
  }
  f.remarks = text(26);
  f.stamp = text(27);
  return f;
}

std::vector<std::string_view> pageItems(std::string_view value) {
  std::vector<std::string_view> items;
  size_t start = 0;
  while (start < value.size()) {
    const size_t end = value.find('&', start);
    const size_t stop = end == std::string_view::npos ? value.size() : end;
    if (stop == start) break;
    items.push_back(value.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return items;
}

std::string formulaPageRequest(std::string_view serial, int page, std::string_view pageSize) {
  return "command=formula&data=" + std::string(serial) + "&page=" + std::to_string(page) +
         "&list=" + std::string(pageSize);
}

namespace {

std::string numbered(const char* stem, int n) {
  return stem + std::to_string(n);
}

// A count as shown on the status line. The total is whatever the server wrote (1e30 as well),
// so it is printed, never converted to an integer type it may not fit.
std::string count(double n) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", n);
  return text;
}

// The code as the table stores it, so that the search finds that code only: a search for the
// code as received would also take "15-15" for a stored "15-15-15" and overwrite that formula.
std::string storedCode(std::string_view code) {
  std::string c(code.substr(0, 10));
  c.resize(10, ' ');
  return c;
}

bool mergeFormula(LinkRun& run, const FormulaItem& f) {
  Context& ctx = run.context;
  const Settings& s = ctx.settings;
  Table& formula = *run.tables.table("FORMULA");
  run.tables.select("FORMULA");
  const auto common = [&](Table& t) {
    t.setField("CODE", Value(f.code));
    t.setField("NAME", Value(f.name));
    t.setField("REMARKS", Value(f.remarks));
    t.setField("CAPACITY", Value(f.capacity));
    for (int n = 1; n <= 8; ++n) {
      t.setField(numbered("AGG", n), Value(f.agg[n - 1]));
      t.setField(numbered("QTY", n), Value(f.qty[n - 1]));
    }
    t.setField("UPDATE", Value(run.CLASTFORM));
  };
  // A formula the server lists is one the plant has: a local deletion mark would otherwise
  // make the pack at the end remove it, while the stamp says the list is current.
  if (formula.seek(storedCode(f.code)))
    return writeUpdate(ctx, run.tables, [&](Table& t) {
      if (t.deleted()) t.recall();
      common(t);
    });
  const double big[] = {s.DBIG1, s.DBIG2, s.DBIG3, s.DBIG4, s.DBIG5, s.DBIG6, s.DBIG7, s.DBIG8};
  const double fast[] = {s.DFAST1, s.DFAST2, s.DFAST3, s.DFAST4,
                         s.DFAST5, s.DFAST6, s.DFAST7, s.DFAST8};
  const double slow[] = {s.DSLOW1, s.DSLOW2, s.DSLOW3, s.DSLOW4,
                         s.DSLOW5, s.DSLOW6, s.DSLOW7, s.DSLOW8};
  return writeAppend(ctx, run.tables, [&](Table& t) {
    common(t);
    t.setField("TIME", Value(f.time));
    t.setField("DISCHARGE", Value(f.discharge));
    for (int n = 1; n <= 8; ++n) {
      const double q = f.qty[n - 1];
      t.setField(numbered("BIG", n), Value(q > big[n - 1] ? big[n - 1] : 0.0));
      t.setField(numbered("FAST", n), Value(q > fast[n - 1] ? fast[n - 1] : 0.0));
      t.setField(numbered("SLOW", n), Value(q > slow[n - 1] ? slow[n - 1] : 0.0));
      t.setField(numbered("ADJUST", n), Value(0.0));
      t.setField(numbered("FEED", n), Value(0.0));
    }
    t.setField("LINK", Value(" "));
  });
}

}  // namespace

void downloadFormulas(LinkRun& run) {
  Context& ctx = run.context;
  const Settings& s = ctx.settings;
  if (!OPEN(ctx, run.tables, s.CDRV1, "FORMULA", "CODE", true, "FORMULA", "FORMULA")) {
    run.CINTERS = kLinkClose;
    run.tables.closeAll();
    return;
  }
  const double pageSize = SPLIT(s.CDSIZE, 1, ",", "N").number();
  int page = 1;
  double pages = 1, received = 0, total = 0;
  bool goOn = true, error = false;
  const auto fail = [&] {
    run.CFMUPDATE = "FORMULA TRANSFER : Error!";
    error = true;
    goOn = false;
  };
  while (page <= pages && received <= total && goOn) {
    const std::string value = TCPIP(run.transport, formulaPageRequest(linkId(s), page, s.CDSIZE));
    if (value.empty() || value.back() != '&') {
      fail();
    } else {
      const std::vector<std::string_view> items = pageItems(value);
      int position = 1;
      while (goOn) {
        goOn = false;
        if (static_cast<size_t>(position) > items.size()) break;
        const FormulaItem f = readFormulaItem(items[position - 1]);
        total = f.total;
        if (f.page != page || f.position != position) {
          fail();
          break;
        }
        pages = f.pages;
        ++position;
        ++received;
        // A formula the table refuses (a number too wide for its field) is an error like a
        // broken page: the download is then incomplete and deletes nothing.
        if (!mergeFormula(run, f)) {
          fail();
          break;
        }
        run.CFMUPDATE = "FORMULA TRANSFER : " + count(received) + "/" + count(total);
        run.show(2);
        if (received < total) goOn = true;
      }
      if (!error && position > pageSize && received < total) {
        ++page;
        goOn = true;
      }
    }
    run.show(2);
    run.beep();
  }
  if (!error && received == total) {
    Table& formula = *run.tables.table("FORMULA");
    for (formula.goTop(); !formula.eof(); formula.skip()) {
      if (formula.rawField("UPDATE") != run.CLASTFORM) formula.deleteRecord();
    }
    formula.pack();
    run.CINTERS = kLinkUpload;
  } else {
    run.CINTERS = kLinkClose;
  }
  run.tables.closeAll();
}

}  // namespace blend
