#pragma once
// How many connections the server holds, in all and from one client address. A client that
// opens connections and sends nothing must not take every descriptor the process has: when a
// new connection would go over a limit, the oldest connection that has not yet sent a whole
// request (of that address, or of all) is closed to make room; connections whose requests are
// being answered are never closed for it. When none can be closed the new one is turned away.
// Plain bookkeeping over connection numbers, so that the rule is the same in every place that
// uses it.

#include <QtGlobal>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace linksrv {

class ConnectionLimits {
 public:
  ConnectionLimits(int total, int perAddress) : total_(total), perAddress_(perAddress) {}

  struct Admission {
    bool admitted = false;
    std::vector<std::uint64_t> close;  // connections to close first, oldest first
  };
  // A connection from `address` asks to be taken.
  Admission arrive(quint32 address) const;
  void add(std::uint64_t id, quint32 address);
  // Its request has arrived whole: it is being answered, no longer idle.
  void answering(std::uint64_t id);
  void remove(std::uint64_t id);
  // The oldest idle connection of all; 0 when every one is being answered.
  std::uint64_t oldestIdle() const;

  int count() const { return static_cast<int>(order_.size()); }
  int total() const { return total_; }
  int perAddress() const { return perAddress_; }

 private:
  struct Entry {
    std::uint64_t id;
    quint32 address;
    bool idle = true;
  };
  int total_, perAddress_;
  std::list<Entry> order_;  // oldest first
  std::unordered_map<std::uint64_t, std::list<Entry>::iterator> byId_;
  std::unordered_map<quint32, int> perAddressCount_;
};

}  // namespace linksrv
