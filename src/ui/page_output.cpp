/*
 * Paints page models on Qt paged devices and sends print jobs to a printer, a preview or a PDF.
 * paintDocument scales each page from the layout's pixels to the device's own resolution and hands
 * its items to paintPage, which sizes fonts through documentFont against the layout's resolution.
 * writePdf builds a QPdfWriter of the geometry's size. PrintTarget::open must come before output:
 * it picks the printer (by name, through the dialog, or a PDF-format preview when none is
 * installed) and returns the geometry to lay out for; output then previews, or paints and passes
 * raw files to the queue.
 */
#include "page_output.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <algorithm>
#include <cmath>

#include "data/text_util.h"
#include "dialog.h"
#include "fonts.h"
#include "page_preview.h"
#include "text.h"

namespace blend {
namespace {

// Passing each byte through unsigned char keeps CP874 bytes above 127 a valid argument to
// std::tolower.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Pen widths are given for a 300 dpi page; a layout of another resolution keeps their size on
// paper.
constexpr double kBaseDpi = 300;

// The font number is clamped, so 0 uses font 1 and 7 uses font 3; a fontDpi of 0 or less counts as
// 300. Sizes scale from fontDpi to the layout: a height of -40 at fontDpi 300 becomes -80 on a 600
// dpi layout. A height of 0 becomes 10 points, -10 * 300 / 72 ≈ -41.7 pixels at 300 dpi.
QFont documentFont(const page::Document& document, int n) {
  FontSpec font = document.fonts[static_cast<std::size_t>(std::clamp(n, 1, 3) - 1)];
  const double unit = document.fontDpi > 0 ? document.fontDpi : kBaseDpi;
  font.height *= document.geometry.dpiY / unit;
  font.width *= document.geometry.dpiX / unit;
  if (font.height == 0) font.height = -10 * document.geometry.dpiY / 72.0;
  // A font without a face cannot be recorded for the preview: the settings' default face.
  if (trim(font.face).empty()) font.face = "EucrosiaUPC";
  return makeFont(font);
}

void paintPage(QPainter& painter, const page::Document& document, const page::Page& page) {
  const page::Geometry& g = document.geometry;
  for (const page::Item& item : page.items) {
    if (const auto* t = std::get_if<page::Text>(&item)) {
      painter.setFont(documentFont(document, t->font));
      const QString text = fromCp874(t->text);
      // Metrics are taken on the painter's device so the measured width matches what is drawn
      // there; y is the text's top, so the baseline lies one ascent below it.
      const QFontMetricsF metrics(painter.font(), painter.device());
      const double width = metrics.horizontalAdvance(text);
      double x = t->x;
      if (t->align == page::Align::Right) x = std::max(0.0, x - width);
      if (t->align == page::Align::Centre) x = std::max(0.0, x - width / 2);
      painter.drawText(QPointF(x, t->y + metrics.ascent()), text);
    } else if (const auto* l = std::get_if<page::Line>(&item)) {
      // Pens are given for a 300 dpi page: pen 2 (3 pixels) draws 6 pixels on a 600 dpi layout,
      // and never under 1 pixel.
      const double width =
          document.pens[static_cast<std::size_t>(std::clamp(l->pen, 1, 3) - 1)] * g.dpiY / kBaseDpi;
      painter.setPen(QPen(Qt::black, std::max(1.0, width), Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
    } else if (const auto* p = std::get_if<page::Picture>(&item)) {
      QImage image;
      if (!image.load(QString::fromStdString(p->file))) continue;  // a missing picture prints nothing
      const QRectF box = p->width == 0 && p->height == 0
                             ? QRectF(0, 0, g.width, g.height)
                             : QRectF(p->x, p->y, p->width, p->height);
      painter.drawImage(box, image);
    }
    // Raw printer data is no drawing: PrintTarget passes it to the queue.
  }
}

}  // namespace

// The exact pass comes first so a name that is both exact for one printer and part of another's
// picks the exact one. An empty wanted matches the first installed printer in the second pass,
// since every name contains the empty string.
std::string matchPrinter(const std::vector<std::string>& installed, std::string_view wanted) {
  const std::string want = lower(wanted);
  for (const std::string& name : installed)
    if (lower(name) == want) return name;
  for (const std::string& name : installed)
    if (lower(name).find(want) != std::string::npos) return name;
  return {};
}

std::vector<std::string> installedPrinters() {
  std::vector<std::string> out;
  // The names are turned into CP874 to compare with the settings' printer names; open turns a
  // match back with fromCp874.
  for (const QString& name : QPrinterInfo::availablePrinterNames()) out.push_back(toCp874(name));
  return out;
}

QString jobTitle(std::string_view title) {
  return fromUtf8(title).trimmed();
}

// Each page after the first opens a new device page. The scale is device dpi over layout dpi, e.g.
// 4 for a 300 dpi layout on a 1200 dpi device; save and restore keep it from compounding from page
// to page.
void paintDocument(QPainter& painter, QPagedPaintDevice& device, const page::Document& document) {
  const page::Geometry& g = document.geometry;
  painter.setBackgroundMode(Qt::TransparentMode);
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    if (i > 0) device.newPage();
    painter.save();
    painter.scale(device.logicalDpiX() / static_cast<double>(g.dpiX),
                  device.logicalDpiY() / static_cast<double>(g.dpiY));
    painter.setPen(Qt::black);
    paintPage(painter, document, document.pages[i]);
    painter.restore();
  }
}

bool writePdf(const page::Document& document, const QString& file) {
  const page::Geometry& g = document.geometry;
  QPdfWriter writer(file);
  // The page is the geometry in inches with no margins: 2400 / 300 by 3300 / 300 gives 8 by 11
  // inches, so the layout's printable area fills the PDF page.
  writer.setResolution(g.dpiY);
  writer.setTitle(jobTitle(document.title));
  writer.setPageLayout(QPageLayout(
      QPageSize(QSizeF(g.width / static_cast<double>(g.dpiX), g.height / static_cast<double>(g.dpiY)),
                QPageSize::Inch),
      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  paintDocument(painter, writer, document);
  return painter.end();
}

PrintTarget::PrintTarget(Ui& ui, QWidget* parent, std::string_view title)
    : ui_(ui), parent_(parent), title_(title) {}

PrintTarget::~PrintTarget() = default;

std::optional<page::Geometry> PrintTarget::open(std::string_view printerName, bool preview,
                                                bool landscape) {
  // Each open replaces the printer of an earlier one. Cancelling the dialog gives nullopt; with no
  // printer installed the printer is set to PDF output so the preview still has a device.
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer_->setDocName(jobTitle(title_));
  preview_ = preview;
  const std::vector<std::string> installed = installedPrinters();
  if (installed.empty()) {
    // A station without a printer still shows what would print and can keep it as a PDF.
    ui_.message("ไม่มีเครื่องพิมพ์ติดตั้งไว้ในเครื่องนี้ จะแสดงตัวอย่างก่อนพิมพ์แทน "
                "(บันทึกเป็นแฟ้ม PDF ได้จากหน้าตัวอย่าง)",
                title_, MessageKind::Info);
    preview_ = true;
    printer_->setOutputFormat(QPrinter::PdfFormat);
  } else if (const std::string match = matchPrinter(installed, printerName); !match.empty()) {
    printer_->setPrinterName(fromCp874(match));
  } else {
    ui_.beep();
    QPrintDialog choose(printer_.get(), parent_);
    choose.setWindowTitle(jobTitle(title_));
    if (choose.exec() != QDialog::Accepted) return std::nullopt;
  }
  printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // The geometry is the paintable rectangle in the printer's pixels after orientation, at one
  // resolution on both axes.
  const QRect area = printer_->pageLayout().paintRectPixels(printer_->resolution());
  page::Geometry g;
  g.dpiX = g.dpiY = printer_->resolution();
  g.width = area.width();
  g.height = area.height();
  return g;
}

bool PrintTarget::output(const page::Document& document) {
  // output before a successful open sends nothing.
  if (!printer_) return false;
  if (preview_) {
    const FocusReturn focusReturn;
    PagePreview preview(*printer_, document, parent_);
    preview.exec();
    return true;
  }
  QPainter painter;
  if (!painter.begin(printer_.get())) return false;
  paintDocument(painter, *printer_, document);
  painter.end();
  // Raw printer data goes to the queue as it is, beside the drawn pages.
  for (const page::Page& page : document.pages)
    for (const page::Item& item : page.items)
      if (const auto* raw = std::get_if<page::Raw>(&item); raw && QFileInfo::exists(QString::fromStdString(raw->file)))
        QProcess::execute("lp", {"-d", printer_->printerName(), "-o", "raw",
                                 QString::fromStdString(raw->file)});
  return true;
}

std::string PrintTarget::printerName() const {
  // The no-printer preview prints to PDF, so it reports an empty name.
  return printer_ && printer_->outputFormat() == QPrinter::NativeFormat
             ? toCp874(printer_->printerName())
             : std::string();
}

}  // namespace blend
