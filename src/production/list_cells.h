#pragma once
// What the production screen's lists show of a field.

#include <QString>
#include <string_view>

#include "data/table/dbf_table.h"
#include "ui/text.h"

namespace blend {

// The field without the blanks that fill it out.
inline QString cellText(Table& t, const char* field) {
  std::string_view raw = t.rawField(field);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  return fromCp874(raw);
}

}  // namespace blend
