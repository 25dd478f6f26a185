/*
 * Keeps the values expressions read in a map keyed by upper-cased name, so every lookup ignores
 * ASCII case. A separate set lists the names an expression may assign itself.
 */
#include "named_values.h"

#include "data/format.h"

namespace blend {

void NamedValues::set(std::string_view name, Value value) {
  values_[upperAscii(name)] = std::move(value);
}

void NamedValues::erase(std::string_view name) {
  if (auto it = values_.find(upperAscii(name)); it != values_.end()) values_.erase(it);
}

void NamedValues::allowAssignment(std::string_view name) {
  assignable_.insert(upperAscii(name));
}

bool NamedValues::assign(std::string_view name, Value value) {
  std::string upper = upperAscii(name);
  // Only names given to allowAssignment() pass. An allowed name is created on its first assignment
  // even if set() never published it.
  if (!assignable_.contains(upper)) return false;
  values_[std::move(upper)] = std::move(value);
  return true;
}

std::optional<Value> NamedValues::get(std::string_view name) const {
  if (auto it = values_.find(upperAscii(name)); it != values_.end()) return it->second;
  if (!settings_) return std::nullopt;
  // A published value of the same name hides the Settings field. Known fields are read through the
  // member pointer the key holds, as text or number, and the fixed names below cover the rest.
  const SettingsKey* key = findSettingsField(name);
  if (!key) {
    // The derived and login fields of the record.
    const std::string upper = upperAscii(name);
    if (upper == "CUSER") return Value(settings_->CUSER);
    if (upper == "CLOGIN") return Value(settings_->CLOGIN);
    if (upper == "CTRUSTEE") return Value(settings_->CTRUSTEE);
    if (upper == "VARFILE") return Value(settings_->VARFILE);
    if (upper == "CCOLOR") return Value(static_cast<double>(settings_->CCOLOR));
    return std::nullopt;
  }
  if (const auto* text = std::get_if<std::string Settings::*>(&key->member))
    return Value(settings_->*(*text));
  return Value(settings_->*std::get<double Settings::*>(key->member));
}

}  // namespace blend
