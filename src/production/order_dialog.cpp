#include "order_dialog.h"

#include "production.h"

namespace blend {

// Until the order dialog is built the screen's list buttons say so rather than doing nothing.
void DETEDIT(Production& production, bool, QWidget*) {
  production.context.ui.message("ส่วนนี้ยังไม่พร้อมใช้งาน", "  ส่วนบันทึกคำสั่งผลิต");
}

void DETDEL(Production& production, QWidget*) {
  production.context.ui.message("ส่วนนี้ยังไม่พร้อมใช้งาน", "  ส่วนบันทึกคำสั่งผลิต");
}

}  // namespace blend
