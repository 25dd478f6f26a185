/*
 * Simulates one weigh hopper step by step: phase_ walks through the big, fast and final speeds (3
 * is none), each stopping at its cut-off and leaving its in-flight amount as a falling stream.
 * Every call that ends feeding stops the running speed first, so that material still lands. Time
 * passes only in advance, which drifts the zero, lands falling material, then discharges or feeds.
 */
#include "hopper.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plantsim {
namespace {

// Period of the reading's swing on the load cells once material stops.
constexpr double kSwingPeriod = 0.6;

}  // namespace

Hopper::Hopper(HopperParams params, double contents, unsigned seed)
    : params_(params), material_(contents), stock_(params.stock), random_(seed | 1) {}

bool Hopper::jammed() const {
  // With jamAfter 10 and jamFor 5 the feeder is jammed while 10 <= fedFor_ < 15; with jamFor 0 it
  // stays jammed from 10 s on.
  return params_.jamAfter >= 0 && fedFor_ >= params_.jamAfter &&
         (params_.jamFor <= 0 || fedFor_ < params_.jamAfter + params_.jamFor);
}

void Hopper::load(double final, double fast, double big) {
  if (final == 0 && fast == 0 && big == 0) {
    if (phase_ < 3) stopSpeed();
    cutoff_ = {0, 0, 0};
    phase_ = 3;
    return;
  }
  if (phase_ < 3) stopSpeed();
  cutoff_ = {big, fast, final};
  if (!discharging_) {
    phase_ = kBig;
    ran_ = false;
    // A speed that never opened adds no in-flight: with net 120, a big cut-off of 100 and a fast
    // one of 150, big is passed over and fast starts.
    skipDoneSpeeds();
  }
}

void Hopper::requestDischarge() {
  requested_ = true;
  if (phase_ < 3) stopSpeed();
  phase_ = 3;
}

void Hopper::openDischarge() {
  if (phase_ < 3) stopSpeed();
  phase_ = 3;
  requested_ = false;
  if (material_ > params_.residue) discharging_ = true;
}

void Hopper::zero() {
  zero_ = material_;
}

void Hopper::stopSpeed() {
  if (ran_ && params_.inflight[phase_] > 0) {
    double amount = params_.inflight[phase_];
    if (params_.inflightVary > 0) {
      random_ = random_ * 1103515245u + 12345u;
      // Bits 8 to 23 of the state scaled to -1..1; with inflight 6 kg and inflightVary 0.1, u = -1
      // gives 5.4 kg.
      const double u = static_cast<double>((random_ >> 8) & 0xFFFF) / 0xFFFF * 2 - 1;
      amount *= 1 + params_.inflightVary * u;
    }
    if (stock_ >= 0) amount = std::min(amount, stock_), stock_ -= amount;
    // Floored at 1 ms; 6 kg over 0.5 s lands at 12 kg/s.
    const double fall = std::max(params_.fallTime, 1e-3);
    falling_.push_back({amount, amount / fall});
  }
  ++phase_;
  ran_ = false;
}

void Hopper::skipDoneSpeeds() {
  while (phase_ < 3) {
    if (cutoff_[phase_] <= 0 || params_.rate[phase_] <= 0) {  // switched off
      ++phase_;
      ran_ = false;
    } else if (net() >= cutoff_[phase_]) {  // reached, by this speed or before it
      stopSpeed();
    } else {
      return;
    }
  }
}

void Hopper::feed(double seconds) {
  for (skipDoneSpeeds(); phase_ < 3 && seconds > 0; skipDoneSpeeds()) {
    // A jammed feeder, or a bin run empty, keeps its speed open and delivers nothing.
    const bool wasJammed = jammed();
    fedFor_ += seconds;
    if (wasJammed || stock_ == 0) {
      ran_ = true;
      return;
    }
    const double rate = params_.rate[phase_];
    const double room = cutoff_[phase_] - net();
    ran_ = true;
    // The indicator cuts off at the moment the weight reaches the cut-off, not at the end of
    // a simulation step.
    const double need = room / rate;
    double add = need > seconds ? rate * seconds : room;
    const bool cut = need <= seconds;
    if (stock_ >= 0 && add > stock_) {
      material_ += stock_;
      stock_ = 0;
      return;
    }
    if (stock_ >= 0) stock_ -= add;
    material_ += add;
    seconds = cut ? seconds - need : 0;
    if (cut) stopSpeed();
  }
}

void Hopper::advance(double seconds) {
  if (seconds <= 0) return;
  // Lowering the zero raises net: creep 0.6 kg/min over 10 s lowers it by 0.1 kg.
  zero_ -= params_.creep / 60 * seconds;
  const bool wasMoving = moving();

  for (Falling& f : falling_) {
    const double landed = std::min(f.left, f.rate * seconds);
    material_ += landed;
    f.left -= landed;
  }
  std::erase_if(falling_, [](const Falling& f) { return f.left <= 1e-12; });

  if (discharging_) {
    material_ -= params_.dischargeRate * seconds;
    if (material_ <= params_.residue) {
      material_ = std::max(params_.residue, 0.0);
      discharging_ = false;
    }
  } else {
    feed(seconds);
  }

  if (wasMoving && !moving()) {
    swingAmplitude_ = params_.swing;
    sinceStill_ = 0;
  } else {
    sinceStill_ += seconds;
  }
}

bool Hopper::moving() const {
  return phase_ < 3 || !falling_.empty() || discharging_;
}

double Hopper::reading() const {
  if (moving() || swingAmplitude_ == 0) return net();
  const double envelope =
      swingAmplitude_ * std::exp(-sinceStill_ / std::max(params_.settleTime, 1e-3));
  return net() + envelope * std::cos(2 * std::numbers::pi * sinceStill_ / kSwingPeriod);
}

bool Hopper::stable() const {
  if (moving()) return false;
  // With swing 0.5, settleTime 0.3 and stableBand 0.05, this turns true about 0.69 s after motion
  // stops.
  return swingAmplitude_ * std::exp(-sinceStill_ / std::max(params_.settleTime, 1e-3)) <=
         params_.stableBand;
}

}  // namespace plantsim
