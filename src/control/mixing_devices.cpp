/*
 * Implements MixDevices on one PlantBus by passing each call to the free function that drives that
 * device, so the run's code never touches the bus itself.
 */
#include "mixing_devices.h"

#include "control/indicator_link.h"
#include "control/io_box.h"
#include "data/expr/named_values.h"
#include "printing/labels.h"

namespace blend {

bool BusDevices::open() {
  return COPEN(bus_);
}

void BusDevices::close() {
  bus_.port.close();
}

bool BusDevices::indicator(int n, int command, double f1, double f2, double f3, double f4,
                           bool show) {
  return HP_COMM(bus_, n, command, f1, f2, f3, f4, show);
}

bool BusDevices::io(std::string_view mode, int output, int value, bool show) {
  return IOCONTROL(bus_, mode, output, value, show);
}

void BusDevices::printLabel(Workspace& tables) {
  // The label's data are published only while it prints.
  NamedValues names(&bus_.context.settings);
  BARPRN(bus_, tables, names);
}

void BusDevices::displayLine(Workspace& tables) {
  NamedValues names(&bus_.context.settings);
  // Built the same way as for the label: the values exist only while RMTPRN runs.
  RMTPRN(bus_, tables, names);
}

}  // namespace blend
