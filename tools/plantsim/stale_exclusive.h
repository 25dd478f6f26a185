#pragma once
// A station's terminal mode left behind by a station that died.
//
// A station opens its line for itself alone: a lock on the device (flock) and the terminal's
// exclusive mode (TIOCEXCL), which it gives back as it closes. A station killed before it
// closes cannot give the mode back. On a real serial line that does no harm: the mode goes
// with the line's last close. plantsim keeps its own descriptor of the station's side open, so
// here the mode stays, and a station running as an ordinary user cannot open the line again
// (root can, which is why a station run as root never noticed). The lock, in contrast, goes
// with the process: an exclusive mode whose station holds no lock any more is stale.

namespace plantsim {

// Clears the station side's exclusive mode when no process holds a lock on the device; true
// when it did. Reads /proc/locks; takes no lock itself, so a station opening the line at that
// moment is never refused because of it.
bool releaseStaleExclusive(int stationSide);

}  // namespace plantsim
