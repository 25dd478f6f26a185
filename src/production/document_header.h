#pragma once
// The header of a work document as the production screen's fields hold it.

#include <string>

#include "data/date.h"

namespace blend {

class Table;

// The header fields as shown or typed (CP874, at their field widths or shorter).
struct DocumentHeader {
  std::string number, time, company, remark1, remark2, remark3;
  Date date;
};

// The header of the WDATA row `wdata` stands on.
DocumentHeader headerOf(Table& wdata);

}  // namespace blend
