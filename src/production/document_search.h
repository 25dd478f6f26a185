#pragma once
// The production screen's search list: every work document in date order, a text to find, and
// the document at the list's cursor becoming the shown one however the list is closed.

class QWidget;

namespace blend {

struct Production;

inline constexpr const char* kDocumentSearchTitle = "  กรุณาเลือกข้อมูลที่ท่านต้องการ";

// Opens the list on the current document; WDATA is current afterwards, on the chosen document.
void searchDocuments(Production& production, QWidget* parent = nullptr);

}  // namespace blend
