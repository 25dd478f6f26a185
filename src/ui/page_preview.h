#pragma once
// The station's print preview: the pages of a document as they will print, with page
// navigation, zoom, printing on a printer of the operator's choice and saving as a PDF.

#include <QDialog>

#include "page_model.h"

class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace blend {

class PagePreview : public QDialog {
 public:
  // `printer` gives the page size and, when the operator prints, the printer first offered.
  PagePreview(QPrinter& printer, const page::Document& document, QWidget* parent = nullptr);

  const page::Document& document() const { return document_; }
  int currentPage() const;
  int pageCount() const;
  QPrintPreviewWidget* view() const { return view_; }

  // Saves the pages as a PDF; false (and said) when the file could not be written.
  bool savePdf(const QString& file);
  // The file the "บันทึก PDF" button offers: the document's file name, in the folder the last
  // PDF went to (the operator's documents at first).
  QString proposedPdf() const;

 private:
  void choosePdf();
  static QString& pdfFolder();
  void showPageNumber();
  void printPages();

  QPrinter& printer_;
  const page::Document& document_;
  QPrintPreviewWidget* view_;
  QLabel* pageLabel_;
};

}  // namespace blend
