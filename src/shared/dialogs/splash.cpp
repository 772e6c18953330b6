/*
 * Shows a timed start-up window with texts and up to two pictures. splash_show stores its
 * arguments in one shared state and asks a splash prompt, whose real answer is a modal frm_splash.
 * The state has to be filled before the prompt is asked, because the window's constructor reads
 * texts, picture names and display time back through the accessors. The same goes for the legal
 * notice, which is set by a separate call. The window closes on its timer or on a key.
 */
#include "shared/dialogs/splash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "platform/environment.h"
#include "platform/pictures.h"
#include "platform/prompts.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"
#include "shared/folders.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "shared/settings_names.h"

namespace qor {
namespace {

struct State {
  std::string program_name;
  std::string description;
  std::string device_image;
  std::string logo_image;
  std::int32_t display_ms = 0;
  std::string app_path;
  std::string notice;
  std::string command_line;
  frm_splash* window = nullptr;
};

State& st() {
  static State s;
  return s;
}

std::string command_line() {
  // Text set by splash_set_command_line wins. Without an application object there are no arguments
  // to ask Qt for, so the empty text is returned.
  if (!st().command_line.empty() || !QCoreApplication::instance()) return st().command_line;
  QStringList args = QCoreApplication::arguments();
  // The first argument is normally the program's own path, and a "-nologo" inside that path must
  // not count.
  if (!args.isEmpty()) args.removeFirst();
  return platform::from_qstring(args.join(' '));
}

platform::PromptAnswer real_splash(const platform::Prompt&) {
  frm_splash w;
  // Set after construction, so splash_window() is still null while build() runs. It is cleared
  // again before w goes out of scope.
  st().window = &w;
  w.exec();
  st().window = nullptr;
  return {};
}

const bool registered = [] {
  platform::set_real_prompt(platform::PromptKind::splash, real_splash);
  return true;
}();

QLabel* splash_label(QWidget* parent, float points, std::int32_t height, std::int32_t width) {
  auto* l = new QLabel(parent);
  set_font(l, "MS Sans Serif", points, font_bold);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(p);
  l->setAttribute(Qt::WA_TranslucentBackground);
  set_pos(l, 0, 0, height, width);
  return l;
}

}  // namespace

std::string splash_program_name() { return st().program_name; }
std::int32_t splash_display_ms() { return st().display_ms; }
std::string splash_description() { return st().description; }
std::string splash_device_image() { return st().device_image; }
std::string splash_logo_image() { return st().logo_image; }
std::string splash_app_path() { return st().app_path; }
void splash_set_legal_notice(const std::string& text) { st().notice = text; }
std::string splash_legal_notice() { return st().notice; }
void splash_set_command_line(const std::string& text) { st().command_line = text; }
frm_splash* splash_window() { return st().window; }

std::int32_t splash_display_time_from(const std::string& setting) {
  double v = 0;
  if (!to_double(setting, v) || v < 0) return 0;
  // Limiting the value before the conversion keeps a huge number within 32 bits: "60000" gives
  // 10000, while "-5" has already returned 0.
  return clng(std::min(v, 10000.0));
}

std::string splash_find_picture(const std::string& base_name) {
  // app_path is empty until a splash_show call gets past its "-nologo" check; until then the
  // program's folder stands in.
  const std::string stored = st().app_path.empty() ? platform::program_dir() : st().app_path;
  const std::string folders[] = {
      "", "./", stored + "/", platform::program_dir() + "/", "./../../imageqor/", "./../imageqor/"};
  // The extension is the outer loop, so a ".jpg" in the last folder wins over a ".bmp" in the
  // first. The empty extension finds names that already carry their own.
  for (const char* ext : {".jpg", "", ".bmp"}) {
    for (const std::string& folder : folders) {
      const std::string candidate = folder + base_name + ext;
      QImage img;
      // The decoded image only proves that the file loads; the caller gets the path and loads it
      // again.
      if (platform::load_picture(candidate, img)) return candidate;
    }
  }
  return {};
}

void splash_show(const std::string& program_name, const std::string& description,
                 const std::string& device_image, const std::string& logo_image, std::int32_t display_ms) {
  // This return comes before anything is stored, so the accessors keep their earlier values.
  if (command_line().find("-nologo") != std::string::npos) return;
  State& s = st();
  s.program_name = program_name;
  s.description = description;
  s.device_image = device_image;
  s.logo_image = logo_image;
  s.app_path = platform::program_dir();
  namespace n = settings_names;
  // Only 0 consults the setting. A negative argument is kept as it is and ends at the check below.
  s.display_ms = display_ms != 0
                     ? display_ms
                     : splash_display_time_from(get_setting_or_init(n::APP_SHARED, n::SEC_SPLASH,
                                                                    n::KEY_SPLASH_DISPLAY_MS, "3000", false));
  // The state is already filled here, so the accessors give the new values even when no window
  // appears.
  if (s.display_ms <= 0) return;
  platform::Prompt p;
  p.kind = platform::PromptKind::splash;
  p.title = program_name;
  p.text = description;
  p.items = {device_image, logo_image};
  p.style = s.display_ms;
  platform::ask(p);
}

frm_splash::frm_splash() : QDialog(nullptr) {
  setWindowFlags(Qt::Dialog | Qt::Tool | Qt::FramelessWindowHint);
  back_color = 96 + (128 << 8) + (255 << 16);
  pic_device = new PictureBox(this);
  pic_logo = new PictureBox(this);
  lb_program_name = splash_label(this, 24, 855, 6375);
  lb_version = splash_label(this, 9.75f, 495, 6375);
  lb_description = splash_label(this, 9.75f, 615, 6375);
  lb_notice = splash_label(this, 8.25f, 615, 6375);
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { done(0); });
  // Comes last because it uses the controls and the timer created above.
  build();
}

QSize frm_splash::wanted_size() const { return size(); }
void frm_splash::picture_changed() { update(); }

bool frm_splash::splash_load_picture(PictureBox* box, const std::string& base_name) {
  const std::string path = splash_find_picture(base_name);
  QImage img;
  if (path.empty() || !platform::load_picture(path, img)) return false;
  box->show();
  // Himetric units are hundredths of a millimetre, 2540 to the inch against 1440 twips, hence a
  // factor of about 0.57. A picture one inch wide becomes 1447 twips.
  set_pos(box, control_geometry(box).top, control_geometry(box).left,
          static_cast<std::int32_t>(platform::picture_height_himetric(img) * 0.57),
          static_cast<std::int32_t>(platform::picture_width_himetric(img) * 0.57));
  // The box has its new size by now, and the image is then stretched over the whole of its
  // picture.
  box->sync_size();
  QPainter p(&box->picture());
  p.drawImage(box->picture().rect(), img);
  // The painter has to let go of the picture before others use it.
  p.end();
  box->picture_changed();
  return true;
}

void frm_splash::build() {
  // Both boxes start hidden and only a successful load shows them. The fitting of the window
  // further down relies on this to leave out a missing device picture.
  pic_device->hide();
  pic_logo->hide();
  const auto M = static_cast<std::int16_t>(layout_margin() + 184);
  const bool device = splash_load_picture(pic_device, splash_device_image());
  const bool logo = splash_load_picture(pic_logo, splash_logo_image());
  if (device) {
    layout_start(pic_device, M, M, M);
    place_right_of(lb_program_name, pic_device, ttb_tops_aligned);
  } else {
    layout_start(lb_program_name, M, M, M);
  }
  lb_program_name->setText(platform::to_qstring(splash_program_name()));
  lb_version->setText(platform::to_qstring("Version " + app_version()));
  lb_description->setText(platform::to_qstring(splash_description()));
  lb_notice->setText(platform::to_qstring(splash_legal_notice()));
  // a text wider than its line widens the line rather than being cut
  double W = 0;
  for (QLabel* l : {lb_program_name, lb_version, lb_description, lb_notice}) {
    // With a margin of 120, a text 7000 twips wide raises W from 6375 to 7120.
    const double needed = text_width(l, platform::from_qstring(l->text())) + layout_margin();
    W = std::max({W, static_cast<double>(control_geometry(l).width), needed});
  }
  place_below(lb_version, lb_program_name, lr_lefts_aligned);
  place_below(lb_description, lb_version, lr_lefts_aligned);
  place_below(lb_notice, lb_description, lr_lefts_aligned);
  // With no device picture beside the texts, a wider logo widens the text lines as well.
  if (logo && !device) W = std::max<double>(W, control_geometry(pic_logo).width);
  // One common width and left edge make the centred texts share the same axis.
  for (QLabel* l : {lb_program_name, lb_version, lb_description, lb_notice}) {
    const Geometry g = control_geometry(l);
    set_pos(l, g.top, g.left, g.height, static_cast<std::int32_t>(W));
  }

  bool moved = false;
  if (logo) {
    if (device) {
      // The logo goes below whichever reaches further down, the device picture or the notice, so
      // it overlaps neither. Both branches start it at the device picture's left edge.
      if (control_geometry(pic_device).bottom() > control_geometry(lb_notice).bottom()) {
        place_below(pic_logo, pic_device, lr_lefts_aligned);
      } else {
        place_below(pic_logo, lb_notice, lr_unchanged);
        Geometry g = control_geometry(pic_logo);
        g.left = control_geometry(pic_device).left;
        set_control_geometry(pic_logo, g);
      }
    } else {
      place_below(pic_logo, lb_notice, lr_lefts_aligned);
    }
    const Geometry n = control_geometry(lb_notice);
    Geometry g = control_geometry(pic_logo);
    // Only a logo that ends within the notice line is centred; a wider one keeps its left edge.
    // With n.left 2000, n.width 6375 and a logo 3375 wide, the new left is 2000 + 1500 = 3500.
    if (g.right() <= n.right()) {
      // centred under the notice line
      g.left = n.left + (n.width - g.width) / 2;
      set_control_geometry(pic_logo, g);
      moved = true;
    }
  }
  std::int32_t w = 0, h = 0;
  if (logo && moved)
    fit_client_size(control_geometry(lb_notice), control_geometry(pic_logo), w, h);
  else if (logo)
    fit_client_size(control_geometry(pic_logo), control_geometry(pic_logo), w, h);
  else
    fit_client_size(control_geometry(lb_notice), control_geometry(lb_notice), w, h);
  if (!logo) {
    pic_logo->hide();
    pic_logo->clear();
  }
  // the window also holds the device picture and the texts whichever way it was fitted
  for (QWidget* c : {static_cast<QWidget*>(pic_device), static_cast<QWidget*>(lb_program_name),
                     static_cast<QWidget*>(lb_notice)}) {
    // isHidden() tells whether a control was hidden explicitly. isVisible() would be false for all
    // of them, since the window itself is not shown yet.
    if (!c->isHidden()) {
      w = std::max(w, control_geometry(c).right() + layout_margin());
      h = std::max(h, control_geometry(c).bottom() + layout_margin());
    }
  }
  setFixedSize(platform::twips_to_px(w), platform::twips_to_px(h));
  // Centring uses width() and height(), so it has to follow setFixedSize.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  clear();
  // The frame is drawn from the window's current size, so this too comes after the size is fixed.
  // It goes into the stored picture, which paintEvent copies to the screen.
  draw_rect_form(*this, 0, 0, width_twips(), height_twips(), 0, 23);
  Timer1->setInterval(splash_display_ms());
  // Started before exec(), but the timeout can only arrive once an event loop runs.
  Timer1->start();
}

void frm_splash::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
    done(0);
    return;
  }
  event->accept();  // no other key closes or reaches the controls
}

void frm_splash::paintEvent(QPaintEvent*) {
  sync_size();
  QPainter p(this);
  p.drawImage(0, 0, picture());
}

}  // namespace qor
