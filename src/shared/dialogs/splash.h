#pragma once
// The start-up splash: program name, version, description, legal notice and
// up to two pictures (the device and a logo), for a configured time or until
// Space or Esc. Asks through the prompts seam (kind splash): the prompt's
// title is the program name, its text the description, its items the two
// picture names and its style the display time in milliseconds.
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <cstdint>
#include <string>

#include "shared/dialogs/drawing.h"

namespace qor {

// Shows the splash modally and returns when it closed; returns at once with
// "-nologo" anywhere in the command line or a display time of 0 or less.
// A display time of 0 takes the setting "QOR-Shared"/"Splash"/"Display-Time-ms"
// (3000 stored when absent; a number is rounded and limited to 10000 ms,
// anything else means no splash).
void splash_show(const std::string& program_name, const std::string& description,
                 const std::string& device_image, const std::string& logo_image, std::int32_t display_ms);

std::string splash_program_name();
std::int32_t splash_display_ms();
std::string splash_description();
std::string splash_device_image();
std::string splash_logo_image();
std::string splash_app_path();

// The text the notice line shows (the program's legal notice); empty by default.
void splash_set_legal_notice(const std::string& text);
std::string splash_legal_notice();
// The command line searched for "-nologo"; empty text (the default) uses the program's own.
void splash_set_command_line(const std::string& text);

// The display time a setting's text gives: 0 or more rounded to whole ms and
// limited to 10000; 0 for anything else.
std::int32_t splash_display_time_from(const std::string& setting);
// The first file that exists and loads as a picture for the base name: the
// extensions ".jpg", none and ".bmp", each in the current folder, the stored
// program folder, the program's folder and the image folders "../../imageqor"
// and "../imageqor". Empty text when none.
std::string splash_find_picture(const std::string& base_name);

class frm_splash : public QDialog, public DrawingSurface {
  Q_OBJECT
 public:
  frm_splash();

  PictureBox* pic_device = nullptr;
  PictureBox* pic_logo = nullptr;
  QLabel* lb_program_name = nullptr;
  QLabel* lb_version = nullptr;
  QLabel* lb_description = nullptr;
  QLabel* lb_notice = nullptr;
  QTimer* Timer1 = nullptr;

  // Loads the picture into the box, shows it and sizes it; false leaves it hidden.
  bool splash_load_picture(PictureBox* box, const std::string& base_name);

  QSize wanted_size() const override;
  void picture_changed() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
};

frm_splash* splash_window();  // the splash on screen, null when none

}  // namespace qor
