#pragma once
// The named values stored expressions read: the fields of the Settings record under their own
// names, and the values that printing and reports publish while they run.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "data/settings.h"
#include "data/value.h"

namespace blend {

class NamedValues {
 public:
  explicit NamedValues(const Settings* settings = nullptr) : settings_(settings) {}

  void set(std::string_view name, Value value);
  void erase(std::string_view name);

  // Lets stored expressions set `name` themselves ("name := value"), where their caller hands
  // these values to the evaluator as assignable.
  void allowAssignment(std::string_view name);
  // An expression's assignment: false, and nothing set, for a name not allowed.
  bool assign(std::string_view name, Value value);

  // A published value first, then a Settings field; names without regard to case.
  std::optional<Value> get(std::string_view name) const;

 private:
  const Settings* settings_;
  std::map<std::string, Value, std::less<>> values_;  // upper-case names
  std::set<std::string, std::less<>> assignable_;     // upper-case names
};

}  // namespace blend
