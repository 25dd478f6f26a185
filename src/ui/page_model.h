#pragma once
// What a ticket or a report puts on paper, as plain data: pages of texts, lines, pictures and
// raw printer data placed in the printer's own pixels. Templates lay pages out into this model
// without a printer at hand (tests read it back); page_output paints it on a printer, a preview
// or a PDF.

#include <array>
#include <string>
#include <variant>
#include <vector>

#include "data/settings.h"

namespace blend::page {

// Where a text stands against its x: it begins there, ends there, or is centred on it. A text
// that ends or is centred on x never starts left of the page's edge.
enum class Align { Left, Right, Centre };

// Text always on a transparent background, in document font 1 to 3.
struct Text {
  int x = 0;
  int y = 0;  // top of the text
  std::string text;  // CP874
  int font = 1;
  Align align = Align::Left;
};

// A straight line with pen 1 to 3.
struct Line {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int pen = 1;
};

// A picture file scaled into its box; a box of 0 x 0 fills the whole printable area (a metafile).
struct Picture {
  int x = 0, y = 0, width = 0, height = 0;
  std::string file;  // a native path
};

// A file of printer data passed on unchanged; a backend that cannot pass it (a PDF, the
// preview) leaves it out.
struct Raw {
  std::string file;
};

using Item = std::variant<Text, Line, Picture, Raw>;

struct Page {
  std::vector<Item> items;
};

// The printer's resolution and printable area, in its pixels. A layout is made for one.
struct Geometry {
  int dpiX = 300;
  int dpiY = 300;
  int width = 2400;   // printable width
  int height = 3300;  // printable height
};

struct Document {
  // The print job's name as the operator reads it (the preview's window, the PDF's Title): UTF-8,
  // like every text the station shows; data put into it (a report's name) is converted first.
  std::string title;
  // The file a PDF of it is offered under (UTF-8, no folder): the document number, the report
  // code and date.
  std::string fileName;
  Geometry geometry;
  bool landscape = false;
  // Font heights and widths are given in pixels of a page of fontDpi (scaled to the printer's):
  // the settings' sizes were chosen for a device of their own.
  std::array<FontSpec, 3> fonts;
  double fontDpi = 300;
  std::array<double, 3> pens{1, 3, 6};  // widths in pixels of a 300 dpi page
  std::vector<Page> pages;

  Page& newPage() { return pages.emplace_back(); }
  Page& current() { return pages.empty() ? newPage() : pages.back(); }
};

// The texts of a page in the order they were placed, for tests and for the text a PDF holds.
inline std::vector<Text> textsOf(const Page& page) {
  std::vector<Text> out;
  for (const Item& item : page.items)
    if (const auto* t = std::get_if<Text>(&item)) out.push_back(*t);
  return out;
}

}  // namespace blend::page
