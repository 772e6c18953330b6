#pragma once
// The main window against the simulated instrument: the simulator on a
// pseudo-terminal (no pacing), bound as the link's port, and an instrument
// record as the identification leaves it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <memory>
#include <string>

#include "frm_main_access.h"
#include "link/families.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "shared/dialogs/drawing.h"
#include "sim/pty_server.h"
#include "support/sim_port.h"

namespace qor {

namespace test {

inline constexpr int kSimPort = 7;

// The simulated instrument bound as the link's port.
class SimLink {
 public:
  explicit SimLink(sim::InstrumentConfig config = {}) : server_(kSimPort, config) {
    EXPECT_EQ(server_.connect(port_, "115200,n,8,1"), "");
    rs232_bind(port_, "");  // the window's commands go without a bus address
  }
  ~SimLink() { rs232_close_if_open(port_); }
  SimPort& sim() { return server_; }
  platform::SerialPort& port() { return port_; }

 private:
  SimPort server_;
  platform::SerialPort port_;
};

// The record of an identified AXO instrument with these firmware versions.
inline void store_axo_record(const std::string& io = "78", const std::string& main = "165",
                             const std::string& rotor = "1005",
                             const std::string& model = "VEMQ61115V(5-3)") {
  InstrumentRecord r;
  r.tm_type = TM_TYPE_AXO;
  r.tm_name = "AXO";
  r.model = model;
  r.serial = "12345";
  r.shaft = "4711";
  r.regy_keyy = "AXO-COM" + std::to_string(kSimPort);
  r.uid = model + "-12345.4711-COM" + std::to_string(kSimPort);
  r.firmware = "i" + io + "m" + main + "r" + rotor;
  r.puvpv_per_lbfin = 0.4;
  r.version_numbers = {io, main, rotor, r.firmware};
  tmi_select(0);
  tmi_store_record(r, 0);
}

// A shown window at its design size on the offscreen platform.
inline std::unique_ptr<frm_main> shown_window(std::int32_t level) {
  g_access_mode = level;
  auto w = std::make_unique<frm_main>();
  w->show();
  QApplication::processEvents();
  frm_main_test_access::form_resize(*w);
  return w;
}

// Colour of a picture pixel as 0xBBGGRR.
inline std::int32_t pixel_colour(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16);
}

}  // namespace test
}  // namespace qor
