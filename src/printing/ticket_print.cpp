// The ticket on paper: the printer "TICKET" (or the first whose name contains it), a preview
// when the settings ask for one.

#include "data/text_util.h"
#include "printing/ticket.h"
#include "ui/page_output.h"

namespace blend {
namespace {

class PrinterOutput : public TicketOutput {
 public:
  PrinterOutput(Context& ctx, QWidget* parent) : ctx_(ctx), target_(ctx.ui, parent, kTicketTitle) {}
  std::optional<page::Geometry> open() override {
    std::string preview = ctx_.settings.CPREVIEW;
    for (char& c : preview) c = upperAscii(c);
    return target_.open("TICKET", preview == "Y", false);
  }
  bool output(const page::Document& document) override { return target_.output(document); }

 private:
  Context& ctx_;
  PrintTarget target_;
};

}  // namespace

void PROPRN(Context& ctx, Workspace& tables, QWidget* parent) {
  PrinterOutput output(ctx, parent);
  printTicket(ctx, tables, output);
}

}  // namespace blend
