#pragma once
// What a mixing run talks to: the eight indicators, the I/O box, the label printer and the
// remote display. The run itself is plain code over this interface, so that it runs against
// the plant bus (BusDevices below) and, in tests, against devices a script plays.

#include <string>
#include <string_view>

#include "control/plant_bus.h"
#include "data/table/workspace.h"

namespace blend {

class MixDevices {
 public:
  virtual ~MixDevices() = default;

  // Opens the line (false: the operator has been told) and closes it.
  virtual bool open() = 0;
  virtual void close() = 0;

  // One indicator command (HP_COMM) and one I/O box exchange (IOCONTROL); true on a valid reply.
  virtual bool indicator(int n, int command, double f1 = 0, double f2 = 0, double f3 = 0,
                         double f4 = 0, bool show = true) = 0;
  virtual bool io(std::string_view mode, int output = 0, int value = 0, bool show = false) = 0;

  // The last weight read from hopper n's indicator (CMACTUAL), kilograms.
  virtual double weight(int n) const = 0;
  // The link status text (CLINK), 9 characters.
  virtual std::string link() const = 0;
  // The input image of the last valid I/O reply (PINPUT), input 8 first.
  virtual std::string inputs() const = 0;

  // The label of the batch BATCHING stands on (BARPRN), and its line on the remote display
  // (RMTPRN).
  virtual void printLabel(Workspace& tables) = 0;
  virtual void displayLine(Workspace& tables) = 0;
};

// The devices on the plant bus.
class BusDevices : public MixDevices {
 public:
  explicit BusDevices(Context& context) : bus_(context) {}

  PlantBus& bus() { return bus_; }

  bool open() override;
  void close() override;
  bool indicator(int n, int command, double f1, double f2, double f3, double f4,
                 bool show) override;
  bool io(std::string_view mode, int output, int value, bool show) override;
  double weight(int n) const override { return bus_.CMACTUAL[n - 1]; }
  std::string link() const override { return bus_.CLINK; }
  std::string inputs() const override { return bus_.PINPUT; }
  void printLabel(Workspace& tables) override;
  void displayLine(Workspace& tables) override;

 private:
  PlantBus bus_;
};

}  // namespace blend
