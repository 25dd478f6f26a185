#include "labels.h"

namespace blend {

// Until the label printer and the display are built, the operator is told rather than left to
// wonder why nothing came out.
void BARPRN(PlantBus& bus, Workspace&, NamedValues&) {
  bus.context.ui.message("ส่วนพิมพ์ฉลากยังไม่พร้อมใช้งาน", "  ส่วนการพิมพ์Barcode",
                         MessageKind::Warning);
}

void RMTPRN(PlantBus&, Workspace&, NamedValues&) {}

}  // namespace blend
