// The main window's layout pass and its access-level colours.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "link/inst_settings.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/settings_names.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/drawing.h"
#include "shared/dialogs/layout.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/stats.h"

namespace qor {

namespace ms = main_settings;

namespace {

// These readers ask for the geometry anew at each call, so a line of the layout sees what the
// lines before it have placed.
std::int32_t geo_top(const QWidget* w) { return control_geometry(w).top; }
std::int32_t geo_left(const QWidget* w) { return control_geometry(w).left; }
std::int32_t geo_width(const QWidget* w) { return control_geometry(w).width; }
std::int32_t geo_height(const QWidget* w) { return control_geometry(w).height; }
std::int32_t geo_right(const QWidget* w) { return control_geometry(w).right(); }
std::int32_t geo_bottom(const QWidget* w) { return control_geometry(w).bottom(); }

// Changes one field of the control's geometry (twips), keeping the others.
void set_geometry_part(QWidget* w, std::int32_t Geometry::*part, std::int32_t v) {
  // The whole geometry is read and written back. The right and bottom edges follow from left plus
  // width and top plus height, so setting left moves the control and leaves its width alone.
  Geometry g = control_geometry(w);
  g.*part = v;
  set_control_geometry(w, g);
}
void set_top(QWidget* w, std::int32_t v) { set_geometry_part(w, &Geometry::top, v); }
void set_left(QWidget* w, std::int32_t v) { set_geometry_part(w, &Geometry::left, v); }
void set_width(QWidget* w, std::int32_t v) { set_geometry_part(w, &Geometry::width, v); }
void set_height(QWidget* w, std::int32_t v) { set_geometry_part(w, &Geometry::height, v); }

// Rounds to the nearest whole twip, halves away from zero: 2.5 gives 3 and -2.5 gives -3, where a
// bare cast would cut to 2 and -2.
std::int32_t whole(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// Asks for the control's own hidden state. isVisible() would also be false for a shown control
// while the window around it is not on screen yet.
bool visible_set(const QWidget* w) { return !w->isHidden(); }

void set_font_size_bold(QWidget* w, float size, bool bold) {
  // Starts from the control's present font, so family and the other attributes stay as they are.
  QFont f = w->font();
  f.setPointSizeF(size);
  f.setBold(bold);
  w->setFont(f);
}

}  // namespace

// Text is measured in the control's own font. The window's font is never
// changed for it: on this toolkit every control without a font of its own
// would follow the window's font.
void frm_main::main_fit_control_to_text(const std::string& text, QWidget* control) {
  // The width leaves room for two extra letters M, and the height for half an M. The second call
  // overwrites h from the first. With a text height of 480 and an M height of 240 the control
  // becomes 600 high.
  double h = 0, w = 0, mh = 0, mw = 0;
  text_extent(this, control, text + "MM", h, w);
  text_extent(this, control, text, h, mw);
  text_extent(this, control, "M", mh, mw);
  set_width(control, whole(w));
  set_height(control, whole(h + mh / 2));
}

std::int32_t frm_main::main_text_height_in_font(const std::string& text, QWidget* control) {
  double h = 0, w = 0;
  text_extent(this, control, text, h, w);
  return whole(h);
}

std::int32_t frm_main::window_colour() const {
  // The normal colour goes in as the default, and mode_back_color may replace it through the
  // reference.
  std::int32_t colour = normal_back_color;
  mode_back_color(colour);
  return colour;
}

void frm_main::form_resize() {
  // A resize can come before the client panel exists, and a minimised window has no useful size to
  // lay out.
  if (isMinimized() || pnl_client == nullptr) return;
  const double W = platform::px_to_twips(pnl_client->width());
  const double H = platform::px_to_twips(pnl_client->height());

  // The order of the steps matters. The reading area needs the size of the command buttons, the
  // rotor area needs the lamps, the technical panels need lb_info and btn_change_range, the chart
  // needs the panels, and the controls around it need the chart.
  layout_start(btn_cmd[0], -1, -1, -1);
  const std::int32_t M = layout_margin();
  layout_command_buttons();
  layout_reading_area(W, M);
  // Comes before the rotor area because it gives lb_rotor_temp its 11 point bold font, and the
  // next step fits that label to its text in the label's own font.
  main_apply_mode_colours();
  layout_rotor_area(W, M);
  layout_techy_panels(W, M);
  layout_chart_area(W, H, M);
  layout_chart_controls(M);
  // the chart starts again on its new size
  pic_graph->clear();
  // The chart's horizontal scale is in milliseconds, set in layout_chart_area: a scale width of
  // 10000 is a span of 10 seconds.
  double span = pic_graph->scale_width() / 1000;
  main_set_seconds_per_screen(span);
  layout_technician_buttons(M);
  main_apply_level_visibility();
}

void frm_main::layout_command_buttons() {
  // The size comes from a sample caption and not from the one shown, so the grid keeps its size
  // while captions change. The other five buttons copy it.
  main_fit_control_to_text("TARE -100000.0\r\nM", btn_cmd[0]);
  const std::int32_t bw = geo_width(btn_cmd[0]);
  const std::int32_t bh = geo_height(btn_cmd[0]);
  // Fills two columns of three, downwards first: button 4 lands in row 1 of column 1. Button 0
  // gets its own position back, so reading it inside the loop stays right. Geometry takes top,
  // left, height, width.
  for (int i = 0; i < 6; ++i) {
    set_control_geometry(btn_cmd[i], Geometry{geo_top(btn_cmd[0]) + (i % 3) * bh,
                                              geo_left(btn_cmd[0]) + (i / 3) * bw, bh, bw});
  }
}

void frm_main::layout_reading_area(double W, std::int32_t M) {
  // Fitted to a long sample number, so the columns beside the reading do not shift as its digits
  // change.
  label_autosize(this, lb_data, "100000.0000");
  set_top(lb_data, M);
  // The reading ends two margins left of the middle unless it would cover the buttons. With W
  // 12000, M 100, a label of 3000 and buttons 1500 wide starting at 100, the first term is 2800
  // and the second 3200, so 3200 wins.
  set_left(lb_data, std::max(whole(W / 2 - 2 * M - geo_width(lb_data)),
                             geo_left(btn_cmd[0]) + 2 * geo_width(btn_cmd[0]) + M));

  place_right_of(lb_unit, lb_data, ttb_tops_aligned, 1);
  set_width(lb_unit, geo_width(lb_data));

  // A third of the reading's height, rounded down, so that the three lamps stacked without gaps do
  // not reach below it.
  const std::int32_t lamp = geo_height(lb_data) / 3;
  for (auto* l : lb_limit_status) {
    set_height(l, lamp);
    set_width(l, lamp);
    set_back_color(l, back_color(pnl_client));
    l->clear();
  }
  place_right_of(lb_limit_status[0], lb_unit, ttb_tops_aligned, 1);
  place_below(lb_limit_status[1], lb_limit_status[0], lr_lefts_aligned, 0);
  place_below(lb_limit_status[2], lb_limit_status[1], lr_lefts_aligned, 0);

  const bool eng = mode_is_engineering();
  // In engineering mode main_refresh_maxmin can write three lines here, hence the smaller font and
  // the height of 3.5 lines against 1.3. The font must be set before the height is measured.
  set_font_size_bold(lb_mxmn, eng ? 8.0f : 11.0f, !eng);
  place_below(lb_mxmn, lb_data, lr_lefts_aligned, 1);
  // Spans the reading, the unit and the lamp column, with 2 * M for the two gaps between them.
  set_width(lb_mxmn, geo_width(lb_unit) + geo_width(lb_data) + geo_width(lb_limit_status[0]) + 2 * M);
  set_height(lb_mxmn, whole(main_text_height_in_font("M", lb_mxmn) * (eng ? 3.5 : 1.3)));

  place_below(pic_percent, lb_mxmn, lr_lefts_aligned, 1);
  set_width(pic_percent, geo_width(lb_mxmn));
  pic_percent->set_scale_left(0);
  pic_percent->set_scale_width(1);

  place_below(lb_info, pic_percent, lr_lefts_aligned, 1);
  // The same two heights serve here because the engineering statistics make this label three lines
  // long, with the count on the date's line.
  set_height(lb_info, whole(main_text_height_in_font("M", lb_info) * (eng ? 3.5 : 1.3)));
  set_width(lb_info, geo_width(lb_mxmn));
}

void frm_main::layout_rotor_area(double W, std::int32_t M) {
  main_fit_control_to_text("Rotor Temp:123.4 " + sym_degf(), lb_rotor_temp);
  set_top(lb_rotor_temp, M);
  // Sits at the right edge, but not further left than one margin beyond the lamps. In a narrow
  // window it therefore runs out of the panel on the right instead of covering them.
  set_left(lb_rotor_temp,
           std::max(whole(W - M - geo_width(lb_rotor_temp)), geo_right(lb_limit_status[0]) + M));

  set_top(btn_change_range, geo_top(lb_rotor_temp) + geo_height(lb_rotor_temp));
  set_width(btn_change_range, geo_width(lb_rotor_temp));
  set_left(btn_change_range, geo_left(lb_rotor_temp));
}

void frm_main::layout_techy_panels(double W, std::int32_t M) {
  const bool eng = mode_is_engineering();
  QLabel* other = techy.ui.lb_techy_other;
  QLabel* rotor = techy.ui.lb_techy_rotor_config;
  set_left(other, whole(W - M - geo_width(other)));
  // Keeps clear of lb_info in the same way: the panel leaves the right edge when the window is too
  // narrow for both.
  if (geo_right(lb_info) + M > geo_left(other)) set_left(other, geo_right(lb_info) + M);
  // When the range button is hidden the panel moves up into its place.
  set_top(other,
          visible_set(btn_change_range) ? geo_bottom(btn_change_range) + M : geo_top(btn_change_range));
  set_height(other, whole(main_text_height_in_font("Mj", other) * (eng ? 7.5 : 6.5)));

  // below the command buttons, as wide as two of them
  set_control_geometry(rotor, Geometry{geo_top(btn_cmd[0]) + 3 * geo_height(btn_cmd[0]), M,
                                       whole(main_text_height_in_font("Mj", rotor) * (eng ? 6.5 : 5.5)),
                                       2 * geo_width(btn_cmd[0])});
}

void frm_main::layout_chart_area(double W, double H, std::int32_t M) {
  for (auto* box : txt_graph_limits) set_left(box, M);
  txt_graph_limits[0]->setText(platform::to_qstring(general_text_single(chart.upper())));
  txt_graph_limits[1]->setText(platform::to_qstring(general_text_single(chart.lower())));

  // These heights are set first because the chart's top edge depends on that of
  // txt_sec_per_screen, and the top of lb_xy on its own.
  set_height(lb_xy, main_text_height_in_font("Mj", lb_xy));
  set_height(lb_sec_per_screen, main_text_height_in_font("M", lb_sec_per_screen));
  set_height(txt_sec_per_screen, main_text_height_in_font("M", txt_sec_per_screen));

  // below the technical panels at technician level, else below the command buttons
  std::int32_t chart_top = 0;
  if (mode_is_tech()) {
    // The lower panel decides. With bottoms at 5000 and 5200, a box of 300 and M 100, the
    // candidates are 5100 and 5600, so the chart starts at 5600.
    chart_top = std::max(geo_bottom(techy.ui.lb_techy_rotor_config) + M,
                         geo_bottom(techy.ui.lb_techy_other) + geo_height(txt_sec_per_screen) + M);
  } else {
    // Button 2 is the bottom of the first column, so two heights from its top leave a band one
    // button high for the controls above the chart.
    chart_top = geo_top(btn_cmd[2]) + 2 * geo_height(btn_cmd[0]) + M;
  }
  set_top(pic_graph, chart_top);
  set_top(txt_graph_limits[0], chart_top);
  set_top(lb_xy, chart_top - geo_height(lb_xy));

  set_left(pic_graph, geo_right(txt_graph_limits[0]) + M);
  // In a window too narrow for a chart the last width stays, as a zero or negative one could not
  // be drawn. The height below is guarded likewise and must exceed one margin.
  if (W - 3 * M - geo_width(txt_graph_limits[0]) > 0) {
    set_width(pic_graph, whole(W - 3 * M - geo_width(txt_graph_limits[0])));
  }
  if (H - chart_top - M > M) set_height(pic_graph, whole(H - chart_top - M));

  double seconds = 0;
  const std::string sps = tmi_touch_text_setting(ms::SEC_SETTINGS, ms::KEY_SEC_PER_SCREEN, "10");
  // Text that is not a number and spans under 0.1 second fall back to 10 seconds, which keeps the
  // scale width above zero.
  if (!to_double(sps, seconds) || seconds < 0.1) seconds = 10;
  pic_graph->set_scale_left(0);
  pic_graph->set_scale_width(seconds * 1000);
  // A top of 1 with a height of -1 makes the vertical scale run upwards, from 0 at the bottom edge
  // to 1 at the top.
  pic_graph->set_scale_top(1);
  if (2 * M < geo_height(pic_graph)) pic_graph->set_scale_height(-1);

  // Lines the lower limit box up with the chart's bottom edge, taking the upper box's height for
  // both.
  set_top(txt_graph_limits[1], geo_bottom(pic_graph) - geo_height(txt_graph_limits[0]));

  // Comes after the size and the scales, since the cursor has to fit the new ones.
  chart.fit_cursor();
}

// Above the chart: the span box and its label at the right, "Pause Graphing"
// over them, the cursor read-out, the sample rate and "Dots" in the middle.
void frm_main::layout_chart_controls(std::int32_t M) {
  set_width(lb_sec_per_screen, geo_width(lb_data) / 2);
  // The row is built from the chart's right edge leftwards, each control placed against one
  // already in position, so these lines cannot be reordered freely.
  place_above(lb_sec_per_screen, pic_graph, lr_rights_aligned, 2);
  place_left_of(txt_sec_per_screen, lb_sec_per_screen, ttb_tops_aligned, 1);
  place_above(cb_pause_graphing, txt_sec_per_screen, lr_lefts_aligned, 1);

  set_height(lb_xy, main_text_height_in_font("M", lb_xy));
  place_left_of(lb_xy, txt_sec_per_screen, ttb_tops_aligned, 1);

  set_width(lb_hz, whole(0.8 * geo_width(lb_data)));
  lb_hz->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place_above(lb_hz, pic_graph, lr_centred, 1);
  set_height(cb_dots, main_text_height_in_font("Mj", cb_dots));
  place_right_of(cb_dots, lb_hz, ttb_tops_aligned, 1);
  // the cursor read-out shares the row with "Dots": it keeps its right edge and gives way on the left
  if (geo_left(lb_xy) < geo_right(cb_dots) + M && geo_top(lb_xy) < geo_bottom(cb_dots) &&
      geo_top(cb_dots) < geo_bottom(lb_xy)) {
    // The right edge is saved first because set_left moves the whole control.
    const std::int32_t right = geo_right(lb_xy);
    // Capped at the right edge so that the width cannot turn negative. With right at 5000 and
    // "Dots" plus margin at 5300, left becomes 5000 and the width 0.
    set_left(lb_xy, std::min(right, geo_right(cb_dots) + M));
    set_width(lb_xy, right - geo_left(lb_xy));
  }
}

// A column at the left below the upper limit box: the power buttons with "Fixed %"
// between the rate and the duty buttons, the RF steps, then the smaller buttons.
void frm_main::layout_technician_buttons(std::int32_t M) {
  const TechnicianPanels::Controls& t = techy.ui;
  set_top(t.btn_pwm[0], geo_bottom(txt_graph_limits[0]) + M);
  set_left(t.btn_pwm[0], M);
  // Takes the power buttons' height, so the check box fills exactly one row of the column.
  set_height(t.cb_preserve_duty, geo_height(t.btn_pwm[0]));
  const std::int32_t ph = geo_height(t.btn_pwm[0]);
  const std::int32_t pw = geo_width(t.btn_pwm[0]);
  for (int i = 0; i < 5; ++i) {
    // Buttons from index 2 on skip one row for the check box. With a height of 300 the offsets are
    // 0, 300, 900, 1200 and 1500, and the box goes at 600.
    set_top(t.btn_pwm[i], geo_top(t.btn_pwm[0]) + i * ph + (i > 1 ? geo_height(t.cb_preserve_duty) : 0));
    set_left(t.btn_pwm[i], geo_left(t.btn_pwm[0]));
  }
  set_control_geometry(t.cb_preserve_duty, Geometry{geo_top(t.btn_pwm[1]) + ph, geo_left(t.btn_pwm[0]),
                                                    geo_height(t.cb_preserve_duty), pw});

  for (int i = 0; i < 2; ++i) {
    set_control_geometry(
        t.btn_ofb[i], Geometry{geo_bottom(t.btn_pwm[4]) + M + i * ph, geo_left(t.cb_preserve_duty), ph, pw});
  }

  set_tooltip(t.btn_os, "Switch RF filter");
  // The zeros are placeholders: this call sets the size, and place_below sets the position right
  // after.
  set_control_geometry(t.btn_os, Geometry{0, 0, ph, pw});
  place_below(t.btn_os, t.btn_ofb[1], lr_lefts_aligned, 1);
  set_tooltip(t.btn_ruxa, "Toggle saving to Ruxa.txt");
  set_control_geometry(t.btn_ruxa, Geometry{0, 0, whole(0.8 * ph), pw});
  place_below(t.btn_ruxa, t.btn_os, lr_lefts_aligned, 0);
  // The reduced height of btn_ruxa passes on to this button and from it to btn_pwc, so each copy
  // has to follow the sizing of the one above.
  copy_size(t.btn_shift_zero, t.btn_ruxa);
  place_below(t.btn_shift_zero, t.btn_ruxa, lr_lefts_aligned, 1);
  copy_size(t.btn_pwc, t.btn_shift_zero);
  place_below(t.btn_pwc, t.btn_shift_zero, lr_lefts_aligned, 0);
}

void frm_main::main_apply_level_visibility() {
  const bool tech = mode_is_tech();
  const bool tech_or_lab = tech || mode_is_cal_lab();
  const TechnicianPanels::Controls& t = techy.ui;
  for (auto* b : t.btn_pwm) b->setVisible(tech);
  t.cb_preserve_duty->setVisible(tech);
  for (auto* b : t.btn_ofb) b->setVisible(tech);
  t.btn_os->setVisible(tech);
  // Showing or hiding a menu's entry in the bar goes through its action. setVisible on the QMenu
  // itself would act on the popup.
  menus.mnu_technician->menuAction()->setVisible(tech);
  menus.mnu_rf->menuAction()->setVisible(tech);
  t.lb_techy_other->setVisible(tech);
  t.lb_techy_rotor_config->setVisible(tech);
  menus.mnu_cal_lab->menuAction()->setVisible(tech_or_lab);
  // The three smaller buttons follow other levels than the rest of the column. Their places do not
  // depend on visibility, so a hidden one leaves a gap.
  t.btn_ruxa->setVisible(mode_is_engineering());
  t.btn_shift_zero->setVisible(mode_is_full());
  t.btn_pwc->setVisible(mode_is_full());

  // form_resize ends here, so a resize also moves the focus to this button, provided the window is
  // visible and enabled.
  if (isVisible() && isEnabled() && btn_cmd[1]->isVisible()) btn_cmd[1]->setFocus();
}

void frm_main::main_apply_mode_colours() {
  const std::int32_t wc = window_colour();
  set_back_color(this, wc);
  set_back_color(pnl_client, wc);

  if (mode_is_engineering()) {
    set_tooltip(lb_mxmn, "Ctrl+RClick to do filter test;Alt+Ctrl+RClick to do 10 filter tests");
    // In engineering mode this label has a colour of its own, so it must be set apart from the
    // labels that take the window colour below.
    set_back_color(lb_mxmn, mode_color_engineering());
  } else {
    set_tooltip(lb_mxmn, "Max-Min=Spread.  Click on this label to reset max/min.");
    set_back_color(lb_mxmn, wc);
  }

  set_back_color(lb_rotor_temp, wc);
  set_font_size_bold(lb_rotor_temp, 11, true);

  for (QWidget* w : {static_cast<QWidget*>(lb_xy), static_cast<QWidget*>(lb_info),
                     static_cast<QWidget*>(cb_pause_graphing)}) {
    set_back_color(w, wc);
  }

  // The rate label shows how far the refresh interval is from 250 ms, the default in
  // main_loop_prepare. Colours have red in the low byte: shorter is green, up to 5000 ms is
  // yellow, longer is red. An interval of 1000 ms gives yellow.
  if (display_interval_ms == 250) {
    set_back_color(lb_hz, wc);
  } else if (display_interval_ms < 250) {
    set_back_color(lb_hz, 0x00FF00);
  } else if (display_interval_ms <= 5000) {
    set_back_color(lb_hz, 0x00FFFF);
  } else {
    set_back_color(lb_hz, 0x0000FF);
  }

  for (QWidget* w : {static_cast<QWidget*>(lb_sec_per_screen), static_cast<QWidget*>(lb_unit),
                     static_cast<QWidget*>(cb_dots), static_cast<QWidget*>(btn_change_range)}) {
    set_back_color(w, wc);
  }
  techy.apply_mode_colours();

  for (auto* b : btn_cmd) set_back_color(b, wc);
  set_back_color(lb_rotor_temp, wc);

  set_tooltip(pic_graph, mode_is_tech() ? chart.legend() : std::string());
  set_tooltip(lb_hz, "Ctrl+Alt+Shift+Right to change text update rate");
  stts_set_show_uncertainty(mode_is_engineering());
  main_apply_mode_menus();
}

}  // namespace qor
