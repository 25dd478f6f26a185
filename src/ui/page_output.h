#pragma once
// Paints a page model on a printer (a system print queue), in an on-screen preview with page
// navigation and zoom, or into a PDF file.
//
// A document is laid out in the pixels of one geometry and painted on any device scaled by the
// device's resolution against the layout's, so a ticket laid out for the ticket printer looks
// the same in the preview and in a PDF.

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/ui.h"
#include "page_model.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace blend {

// The installed printer for `wanted`: the one of exactly that name, else the first whose name
// contains it (both without regard to case); empty when none matches.
std::string matchPrinter(const std::vector<std::string>& installed, std::string_view wanted);

// The names of the system's print queues.
std::vector<std::string> installedPrinters();

// A print job's title (UTF-8, as Document::title and the titles of messages hold it) as the
// window system, the print queue and a PDF's Title take it: the one place it is converted.
// The blanks that set a message's title off are not part of the name.
QString jobTitle(std::string_view title);

// Paints every page of the document on the painter's device, one device page each.
void paintDocument(QPainter& painter, QPagedPaintDevice& device, const page::Document& document);

// Writes the document as a PDF of its geometry; false when the file could not be written.
bool writePdf(const page::Document& document, const QString& file);

// Where a print job goes. Opened on a printer by name: the matching installed printer, else
// (after a beep) the one the operator picks in the print dialog. With `preview` the pages are
// shown in a preview from which they can be printed or saved as a PDF. With no printer installed
// at all the operator is told so and gets the preview, from which a PDF can be saved.
class PrintTarget {
 public:
  // `title` (UTF-8) names the job and titles the station's messages about it.
  PrintTarget(Ui& ui, QWidget* parent, std::string_view title);
  ~PrintTarget();
  PrintTarget(const PrintTarget&) = delete;
  PrintTarget& operator=(const PrintTarget&) = delete;

  // Chooses the printer; nothing when the operator cancelled the choice.
  std::optional<page::Geometry> open(std::string_view printerName, bool preview, bool landscape);
  // Prints or previews the document laid out for open's geometry; false when nothing went out.
  // The keyboard goes back to the window and control that had it once the preview closes.
  bool output(const page::Document& document);

  // The printer chosen ("" for the preview without a printer).
  std::string printerName() const;

 private:
  Ui& ui_;
  QWidget* parent_;
  std::string title_;
  bool preview_ = false;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace blend
