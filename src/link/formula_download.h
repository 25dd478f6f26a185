#pragma once
// One formula item of a download page, read from its 27 "|"-separated fields.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace blend {

struct FormulaItem {
  double page = 0, pages = 0, position = 0, total = 0;
  std::string code, name;
  double capacity = 0, time = 0, discharge = 0;
  std::array<std::string, 8> agg;
  std::array<double, 8> qty{};
  std::string remarks;
  std::string stamp;  // the server's own; read, never stored
};

FormulaItem readFormulaItem(std::string_view item);

// The pieces of a page's value between "&" separators, in order, up to the first empty one
// (an empty piece ends the page).
std::vector<std::string_view> pageItems(std::string_view value);

// The body of the request for one page.
std::string formulaPageRequest(std::string_view serial, int page, std::string_view pageSize);

}  // namespace blend
