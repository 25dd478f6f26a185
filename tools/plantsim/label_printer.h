#pragma once
// The label printer: a thermal printer of 8 dots a millimetre (203 dpi) that takes a subset of
// TSPL, the command language of many desktop label printers. One command a line, ended by CR,
// LF or both; numbers are dots from the label's top left corner; texts are in double quotes,
// \["] standing for a quote inside one.
//
//   SIZE w mm,h mm          the label's size (without "mm": inches); 60 x 40 mm until set
//   CLS                     clears the image
//   TEXT x,y,"font",rotation,x-mul,y-mul[,alignment],"content"
//                           text in a resident font: "1" 8 x 12 dots a character, "2" 12 x 20,
//                           "3" 16 x 24, "4" 24 x 32, "5" 32 x 48, "6" 14 x 19, "7" 21 x 27,
//                           "8" 14 x 25; each multiplied by x-mul and y-mul (1 to 10)
//   QRCODE x,y,ecc,cell,mode,rotation[,model,mask],"data"
//                           a QR code: error correction L, M, Q or H, cell width 1 to 10 dots
//   BAR x,y,width,height    a black rectangle
//   PRINT m[,n]             prints the image: m labels (n copies of each)
//   GAP, DIRECTION, SPEED, DENSITY, CODEPAGE, REFERENCE, OFFSET, SET
//                           taken and not simulated
//
// Any other line is noted and ignored, as is a command whose parameters do not read. The
// printer keeps the image after PRINT, until CLS.

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plantsim {

constexpr int kDotsPerMm = 8;

struct LabelText {
  int x = 0, y = 0;
  std::string font;
  int rotation = 0;
  int xMul = 1, yMul = 1;
  std::string content;  // bytes as received (CP874)
};

struct LabelQr {
  int x = 0, y = 0;
  char ecc = 'M';
  int cell = 4;
  int rotation = 0;
  std::string data;
};

struct LabelBar {
  int x = 0, y = 0, width = 0, height = 0;
};

using LabelItem = std::variant<LabelText, LabelQr, LabelBar>;

struct Label {
  int width = 60 * kDotsPerMm;  // dots
  int height = 40 * kDotsPerMm;
  std::vector<LabelItem> items;  // in the order they were drawn
  int copies = 1;
};

// A resident font's character cell in dots; {0, 0} for a font the printer does not have.
struct FontCell {
  int width = 0, height = 0;
};
FontCell residentFont(std::string_view name);

class LabelPrinter {
 public:
  // Each label printed, and a line about each command the printer did not take.
  std::function<void(const Label&)> printed;
  std::function<void(const std::string&)> note;

  // The printer's bytes in the order they arrived; a line is taken once its end has come.
  void receive(std::string_view bytes);

 private:
  void command(std::string_view line);
  void say(const std::string& text);

  std::string pending_;
  Label image_;
};

}  // namespace plantsim
