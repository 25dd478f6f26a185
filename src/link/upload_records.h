#pragma once
// The text each pending row is uploaded as: a command prefix and its fields joined by "|".

#include <string>
#include <string_view>

#include "data/settings.h"
#include "data/table/dbf_table.h"

namespace blend {

inline constexpr std::string_view kHeaderCommand = "command=data&data=";
inline constexpr std::string_view kDetailCommand = "command=detail&data=";
inline constexpr std::string_view kBatchCommand = "command=batch&data=";

// The station's identifier as sent: trimmed; and in front of a key, exactly ten characters.
std::string linkId(const Settings& settings);
std::string linkId10(const Settings& settings);

// A work header (WDATA's current record) with the name of its company (empty when its code is
// not in COMPANY), as it is stored.
std::string headerRecord(const Settings& settings, const Table& wdata,
                         std::string_view companyName);
// An order line (DETAIL's current record).
std::string detailRecord(const Settings& settings, const Table& detail);
// A weighed batch (BATCHING's current record).
std::string batchRecord(const Settings& settings, const Table& batching);

}  // namespace blend
