#pragma once
// A printed label as the print head makes it: black dots on white, one pixel a dot. QR codes are
// drawn by libzint. Texts are drawn in a monospaced font stretched to the resident font's
// character cell; the bytes are taken as CP874, so Thai shows too (which the printer's own
// resident fonts could not print).

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "label_printer.h"

namespace plantsim {

// The picture of a label; what could not be drawn (a QR code whose data do not fit) is told in
// `problems`. Needs a QGuiApplication for the fonts.
QImage drawLabel(const Label& label, std::vector<std::string>& problems);

// Writes the picture as a PNG whole or not at all, so that a reader never sees half a file.
// False, with the reason, when it could not be written.
bool saveLabelPng(const QImage& image, const std::filesystem::path& path, std::string& why);

// The next free "label-NNNN.png" in dir: one past the highest number there.
std::filesystem::path nextLabelPath(const std::filesystem::path& dir);

}  // namespace plantsim
