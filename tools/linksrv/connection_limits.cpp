/*
 * Decides admissions from three views of the same connections. order_ lists them oldest first,
 * byId_ leads from an id to its entry in that list, and perAddressCount_ counts them per address.
 * arrive changes nothing. Its close list takes effect only through remove, and the new connection
 * only through add.
 */
#include "connection_limits.h"

#include <algorithm>

namespace linksrv {

ConnectionLimits::Admission ConnectionLimits::arrive(quint32 address) const {
  Admission a;
  const auto chosen = [&](std::uint64_t id) {
    return std::find(a.close.begin(), a.close.end(), id) != a.close.end();
  };
  const auto count = perAddressCount_.find(address);
  if (count != perAddressCount_.end() && count->second >= perAddress_) {
    const auto it = std::find_if(order_.begin(), order_.end(),
                                 [&](const Entry& e) { return e.idle && e.address == address; });
    if (it == order_.end()) return a;
    a.close.push_back(it->id);
  }
  // Connections already chosen are subtracted. With total 3 and 3 held, the one closed for the
  // address leaves 2, so no second is chosen.
  if (static_cast<int>(order_.size() - a.close.size()) >= total_) {
    const auto it = std::find_if(order_.begin(), order_.end(),
                                 [&](const Entry& e) { return e.idle && !chosen(e.id); });
    // Returning {} also drops the connection chosen for the address, so nothing is closed for a
    // connection that is turned away.
    if (it == order_.end()) return {};
    a.close.push_back(it->id);
  }
  a.admitted = true;
  return a;
}

void ConnectionLimits::add(std::uint64_t id, quint32 address) {
  order_.push_back({id, address, true});
  // std::list iterators stay valid when other entries are erased, so byId_ can keep them.
  byId_[id] = std::prev(order_.end());
  ++perAddressCount_[address];
}

void ConnectionLimits::answering(std::uint64_t id) {
  const auto it = byId_.find(id);
  if (it != byId_.end()) it->second->idle = false;
}

void ConnectionLimits::remove(std::uint64_t id) {
  const auto it = byId_.find(id);
  if (it == byId_.end()) return;
  const quint32 address = it->second->address;
  order_.erase(it->second);
  byId_.erase(it);
  // An address is erased at a count of zero, so arrive finds only addresses that still hold
  // connections.
  if (--perAddressCount_[address] <= 0) perAddressCount_.erase(address);
}

std::uint64_t ConnectionLimits::oldestIdle() const {
  for (const Entry& e : order_)
    if (e.idle) return e.id;
  return 0;
}

}  // namespace linksrv
