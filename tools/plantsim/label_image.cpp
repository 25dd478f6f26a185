/*
 * Renders a parsed Label into a one-bit picture: items are painted in order onto a white RGB32
 * image, QR codes are encoded by zint and copied in pixel by pixel, and texts are scaled to the
 * resident font's cell. The picture is saved through a temporary .part file, and nextLabelPath
 * picks the following number among the PNGs already in a folder.
 */
#include "label_image.h"

#include <zint.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <optional>

#include "data/cp874.h"

namespace plantsim {
namespace {

// A monospaced font that has Thai as well as Latin letters.
constexpr const char* kFontFamily = "TlwgMono";

std::optional<QImage> qrSymbol(const LabelQr& qr, std::string& why) {
  const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(),
                                                                        ZBarcode_Delete);
  if (!symbol) {
    why = "no memory for the QR code";
    return std::nullopt;
  }
  symbol->symbology = BARCODE_QRCODE;
  // L gives 1 up to H giving 4, zint's error-correction levels; LabelPrinter::command stores only
  // one of these four letters.
  symbol->option_1 = 1 + static_cast<int>(std::string_view("LMQH").find(qr.ecc));
  symbol->input_mode = DATA_MODE;  // the bytes as they came, whatever their code page
  symbol->scale = static_cast<float>(qr.cell) / 2;  // zint's bitmaps have two pixels a module at 1
  symbol->show_hrt = 0;
  const int result = ZBarcode_Encode_and_Buffer(
      symbol.get(), reinterpret_cast<const unsigned char*>(qr.data.data()),
      static_cast<int>(qr.data.size()), qr.rotation);
  // Results below ZINT_ERROR are warnings and still give a bitmap.
  if (result >= ZINT_ERROR) {
    why = symbol->errtxt;
    return std::nullopt;
  }
  // zint's bitmap is three bytes a pixel, row after row; a red value below 128 becomes a black
  // dot.
  QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB32);
  const unsigned char* rgb = symbol->bitmap;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x, rgb += 3)
      image.setPixel(x, y, rgb[0] < 128 ? 0xFF000000u : 0xFFFFFFFFu);
  return image;
}

void drawText(QPainter& painter, const LabelText& text) {
  const FontCell cell = residentFont(text.font);
  QFont font(kFontFamily);
  font.setStyleHint(QFont::Monospace);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setBold(true);  // a print head's dots are heavier than a screen font's strokes
  // Font 3 has a 16 by 24 cell, so yMul 2 gives 48-pixel letters; the horizontal scale below then
  // makes each letter advance 16 × xMul pixels.
  font.setPixelSize(cell.height * text.yMul);
  const QFontMetricsF metrics(font);
  const double advance = metrics.horizontalAdvance(QLatin1Char('0'));
  painter.save();
  painter.setFont(font);
  painter.translate(text.x, text.y);
  // Translating before rotating turns the text about its own origin, and drawing at the ascent
  // puts that origin at the cell's top left.
  painter.rotate(text.rotation);
  if (advance > 0) painter.scale(cell.width * text.xMul / advance, 1);
  painter.drawText(QPointF(0, metrics.ascent()),
                   QString::fromStdString(blend::cp874ToUtf8(text.content)));
  painter.restore();
}

}  // namespace

QImage drawLabel(const Label& label, std::vector<std::string>& problems) {
  QImage image(label.width, label.height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setPen(Qt::black);
  for (const LabelItem& item : label.items) {
    if (const auto* text = std::get_if<LabelText>(&item)) {
      drawText(painter, *text);
    } else if (const auto* qr = std::get_if<LabelQr>(&item)) {
      std::string why;
      // A QR code that fails is only reported; the other items are still drawn.
      if (const auto symbol = qrSymbol(*qr, why))
        painter.drawImage(qr->x, qr->y, *symbol);
      else
        problems.push_back("QR code not drawn: " + why);
    } else if (const auto* bar = std::get_if<LabelBar>(&item)) {
      painter.fillRect(bar->x, bar->y, bar->width, bar->height, Qt::black);
    }
  }
  // The painter must be done with the image before it is converted.
  painter.end();
  return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

bool saveLabelPng(const QImage& image, const std::filesystem::path& path, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path part = path;
  part += ".part";
  // The format is named because the .part suffix gives Qt no hint of it.
  if (!image.save(QString::fromStdString(part.string()), "PNG")) {
    why = "cannot write " + part.string();
    std::filesystem::remove(part, ec);
    return false;
  }
  std::filesystem::rename(part, path, ec);
  if (ec) {
    why = "cannot rename " + part.string() + ": " + ec.message();
    std::filesystem::remove(part, ec);
    return false;
  }
  return true;
}

std::filesystem::path nextLabelPath(const std::filesystem::path& dir) {
  int highest = 0;
  std::error_code ec;
  // An unreadable or missing folder yields no entries, so the first name is label-0001.png; with
  // label-0012.png there, the next is label-0013.png.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    int number = 0;
    char tail = 0;
    if (std::sscanf(entry.path().filename().c_str(), "label-%d.pn%c", &number, &tail) == 2 &&
        tail == 'g' && number > highest)
      highest = number;
  }
  char name[32];
  std::snprintf(name, sizeof name, "label-%04d.png", highest + 1);
  return dir / name;
}

}  // namespace plantsim
