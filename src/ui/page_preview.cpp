#include "page_preview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include "fonts.h"
#include "page_output.h"
#include "text.h"

namespace blend {

PagePreview::PagePreview(QPrinter& printer, const page::Document& document, QWidget* parent)
    : QDialog(parent), printer_(printer), document_(document) {
  setWindowTitle(jobTitle(document.title));
  setObjectName("pagePreview");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  // The screen font is large for the station's own dialogs; the preview's buttons must all fit.
  bar->setFont(reducedFont(font()));
  view_ = new QPrintPreviewWidget(&printer_, this);
  view_->setObjectName("pages");
  connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
    QPainter painter(p);
    paintDocument(painter, *p, document_);
  });
  const auto add = [&](const char* name, const QString& text, auto slot) {
    QAction* action = bar->addAction(text, this, slot);
    action->setObjectName(name);
    return action;
  };
  // The view says nothing when its page changes: each button shows the number itself.
  const auto go = [this](int page) {
    view_->setCurrentPage(page);
    showPageNumber();
  };
  add("first", QStringLiteral("|< หน้าแรก"), [go] { go(1); });
  add("previous", QStringLiteral("< ก่อนหน้า"), [this, go] { go(view_->currentPage() - 1); });
  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName("pageNumber");
  bar->addWidget(pageLabel_);
  add("next", QStringLiteral("ถัดไป >"), [this, go] { go(view_->currentPage() + 1); });
  add("last", QStringLiteral("หน้าสุดท้าย >|"), [this, go] { go(view_->pageCount()); });
  bar->addSeparator();
  add("zoomIn", QStringLiteral("ขยาย +"), [this] { view_->zoomIn(); });
  add("zoomOut", QStringLiteral("ย่อ -"), [this] { view_->zoomOut(); });
  add("fit", QStringLiteral("เต็มหน้า"), [this] { view_->fitInView(); });
  bar->addSeparator();
  QAction* print = add("print", QStringLiteral("พิมพ์"), [this] { printPages(); });
  print->setEnabled(!QPrinterInfo::availablePrinterNames().isEmpty());
  add("pdf", QStringLiteral("บันทึก PDF"), [this] { choosePdf(); });
  add("close", QStringLiteral("ปิด"), [this] { accept(); });
  layout->addWidget(bar);
  layout->addWidget(view_, 1);
  connect(view_, &QPrintPreviewWidget::previewChanged, this, [this] { showPageNumber(); });
  view_->updatePreview();
  view_->fitToWidth();
  showPageNumber();
  // As large as the screen allows (with its title bar); on a small one the toolbar folds what
  // does not fit behind its arrow.
  QSize size(900, 700);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
  resize(size);
}

int PagePreview::currentPage() const { return view_->currentPage(); }
int PagePreview::pageCount() const { return view_->pageCount(); }

void PagePreview::showPageNumber() {
  pageLabel_->setText(QStringLiteral(" หน้า %1 / %2 ").arg(view_->currentPage()).arg(view_->pageCount()));
}

QString PagePreview::proposedPdf() const {
  QString name = fromUtf8(document_.fileName);
  if (name.isEmpty()) name = jobTitle(document_.title);
  // A document number or report code may hold what a file name may not.
  for (QChar& c : name)
    if (QStringLiteral("/\\:*?\"<>|").contains(c)) c = u'-';
  if (name.isEmpty()) name = QStringLiteral("เอกสาร");
  if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) name += QLatin1String(".pdf");
  return QDir(pdfFolder()).filePath(name);
}

void PagePreview::choosePdf() {
  // The station's own chooser, not the desktop's: it speaks the station's Thai and a test can
  // answer it.
  QFileDialog chooser(this, QStringLiteral("บันทึกเป็นแฟ้ม PDF"));
  chooser.setObjectName(QStringLiteral("pdfChooser"));
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setNameFilter(QStringLiteral("PDF (*.pdf)"));
  chooser.setDefaultSuffix(QStringLiteral("pdf"));
  const QFileInfo proposed(proposedPdf());
  chooser.setDirectory(proposed.absolutePath());
  chooser.selectFile(proposed.fileName());
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  const QString file = chooser.selectedFiles().constFirst();
  if (savePdf(file)) pdfFolder() = QFileInfo(file).absolutePath();
}

// Where the next PDF is offered: the folder the last one went to, else the operator's documents.
QString& PagePreview::pdfFolder() {
  static QString folder = [] {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
  }();
  return folder;
}

bool PagePreview::savePdf(const QString& file) {
  if (writePdf(document_, file)) return true;
  QMessageBox::warning(this, windowTitle(), QStringLiteral("บันทึกแฟ้ม %1 ไม่ได้").arg(file));
  return false;
}

void PagePreview::printPages() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(printer_.docName());
  printer.setPageLayout(printer_.pageLayout());
  if (printer_.outputFormat() == QPrinter::NativeFormat) printer.setPrinterName(printer_.printerName());
  QPrintDialog choose(&printer, this);
  if (choose.exec() != QDialog::Accepted) return;
  QPainter painter;
  if (!painter.begin(&printer)) return;
  paintDocument(painter, printer, document_);
}

}  // namespace blend
