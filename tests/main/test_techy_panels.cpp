// The technician's rotor and power panels against the simulated rotor: their
// texts for known rotor words, the temperature label, the CAL buttons by the
// shunt state, the stale-data mark, the bounded "AR" query, the firmware
// conditions and the RS-485 termination check.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <regex>

#include "link/axo_window.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "main/access.h"
#include "main_loop_fixture.h"
#include "platform/clock.h"
#include "platform/text_qt.h"
#include "shared/timing.h"

namespace qor {
namespace {

using A = frm_main_loop_test_access;

constexpr std::int32_t kTechLevel = 20;  // technician, not engineering
constexpr std::int32_t kEngLevel = 30;   // engineering and technician
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGreen = 0x00FF00;

std::string text_of(const QLabel* l) {
  std::string t = platform::from_qstring(l->text());
  return t;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  out.push_back(text.substr(start));
  return out;
}

class TechyPanelsTest : public test::LoopFixture {
 protected:
  TechyPanelsTest() : test::LoopFixture(kTechLevel) {}
  void SetUp() override {
    test::LoopFixture::SetUp();
    sim().with_instrument([](sim::Instrument& m) {
      m.set_thermocouples(700, 650);
      m.set_supply_volts(12);
    });
  }
  std::string update(double fraction = 0.25) {
    bool new_data = false;
    return update(fraction, new_data);
  }
  std::string update(double fraction, bool& new_data) {
    return A::main_update_techy_panels(w(), fraction, new_data);
  }
  std::string rotor_panel() { return text_of(A::techy(w()).ui.lb_techy_rotor_config); }
  std::string power_panel() { return text_of(A::techy(w()).ui.lb_techy_other); }
};

TEST_F(TechyPanelsTest, PanelsShowTheRotorWordsAndThePowerLink) {
  EXPECT_EQ(update(), "67.5");
  const auto rotor = lines_of(rotor_panel());
  ASSERT_EQ(rotor.size(), 5u) << rotor_panel();
  // shunt off, "AS" 0, register A at 13.56 MHz, address A
  EXPECT_EQ(rotor[0], "v1005 -off(0,0) RF:13.56 MHz A  ID:A");
  EXPECT_TRUE(std::regex_match(rotor[1], std::regex(R"(ASKnm,er,edg:42,0,7 \(0\) Redo:\d+)"))) << rotor[1];
  EXPECT_TRUE(std::regex_match(rotor[2], std::regex(R"(#VR:1005  #RT:-?\d+ \(\d+\.\d Hz\))"))) << rotor[2];
  EXPECT_EQ(rotor[3], "ERchk,cfg,chr:0,0,0");
  EXPECT_TRUE(std::regex_match(rotor[4], std::regex(R"(P0: +-?\d+\.\d{5})"))) << rotor[4];
  EXPECT_EQ(text_of(A::lb_rotor_temp(w())), "70.0,65.0,5.0");

  // automatic duty at 12 V: (1698894 / 10831 - 10) thousandths of 512 ticks
  const auto power = lines_of(power_panel());
  ASSERT_EQ(power.size(), 7u) << power_panel();
  // the duty the coefficients give, in ticks: (1698894 / 10831 - 10) x 512 x 0.001
  EXPECT_TRUE(std::regex_match(power[0], std::regex(R"(14\.65% 117\.19 kHz 75/512  \(75\.\d\d\))")))
      << power[0];
  EXPECT_EQ(power[1], "SHAFT:4711  RTR:4711");
  EXPECT_TRUE(std::regex_match(power[2], std::regex(R"(Vc:\d+\.\d V Pk-Pk \(\d+\.\d\d V\))"))) << power[2];
  EXPECT_EQ(power[3], "Vs:12.00 V:12.70 Vin");
  EXPECT_TRUE(std::regex_match(power[4], std::regex(R"(Cc:0\.\d{3} A)"))) << power[4];
  EXPECT_TRUE(std::regex_match(power[5], std::regex(R"(Pr:0\.\d{3} W)"))) << power[5];
  EXPECT_EQ(power[6], "");
  EXPECT_EQ(A::back_color(A::techy(w()).ui.lb_techy_other), mode_color_tech());
  EXPECT_EQ(A::back_color(A::techy(w()).ui.btn_pwm[4]), kGreen) << "automatic duty on";

  // the traces' values and the summary the technician log writes
  const TraceValues& v = A::tech_values(w());
  EXPECT_EQ(v.power_rate, 512);
  EXPECT_FLOAT_EQ(v.duty_ratio, 75.0f / 512);
  EXPECT_NEAR(v.supply_voltage, 12, 0.01);
  EXPECT_NEAR(v.coil_voltage, 23.8 + 14 * 12 * 75.0 / 512, 0.2);
  EXPECT_FLOAT_EQ(v.coil_power, v.coil_current * v.supply_voltage * v.duty_ratio);
  EXPECT_FLOAT_EQ(v.rotor_temperature, 67.5f);
  EXPECT_TRUE(
      std::regex_match(A::techy(w()).technician_summary(),
                       std::regex(" 67\\.5 \xba"
                                  "F, 117\\.19 kHz, 14\\.65 %Duty, +\\d+\\.\\d VPk-Pk, 12\\.70 Vsupply, "
                                  "0\\.\\d{3} Acoil, 0\\.\\d{3} Wcoil")))
      << A::techy(w()).technician_summary();
}

TEST_F(TechyPanelsTest, EngineeringLevelAddsTheDeveloperLines) {
  g_access_mode = kEngLevel;
  update(0.25);
  const auto rotor = lines_of(rotor_panel());
  ASSERT_EQ(rotor.size(), 6u) << rotor_panel();
  EXPECT_TRUE(std::regex_match(rotor[3], std::regex(R"(ERchk,cfg,chr:0,0,0 FTmr-?\d+)"))) << rotor[3];
  EXPECT_TRUE(std::regex_match(rotor[4], std::regex(R"(P0: +-?\d+\.\d{5}  RR:\d+ miss:\d+)"))) << rotor[4];
  EXPECT_TRUE(std::regex_match(rotor[5], std::regex(R"(P4:      0\.25000 \(-?\d+\.\d{5}\)  MF=0)")))
      << rotor[5];
  const std::string power = power_panel();
  EXPECT_TRUE(std::regex_search(power, std::regex(R"(\nVs:10\d{3} 12\.00 V:12\.70 Vin)"))) << power;
  EXPECT_TRUE(std::regex_search(power, std::regex(R"(\nPr: +\d+ 0\.\d{3} W)"))) << power;
  EXPECT_NE(power.find("\n IOEx:00"), std::string::npos) << power;
  EXPECT_EQ(TechnicianPanels::main_developer_number_text(42, 5), "   42 ");
  g_access_mode = kTechLevel;
  EXPECT_EQ(TechnicianPanels::main_developer_number_text(42, 5), "");
}

TEST_F(TechyPanelsTest, ThermocouplesAndTheirFaults) {
  struct Case {
    int pin17, pin22;
    bool deg_c;
    const char* label;
    const char* result;
  };
  const Case cases[] = {
      {700, 650, false, "70.0,65.0,5.0", "67.5"},    {700, 650, true, "21.1,18.3,2.8", "19.7"},
      {-5, 651, false, "Bad TC pin17", "32.3"},      {701, -3, false, "Bad TC pin22", "34.9"},
      {-5, -3, false, "Bad TC pin17,pin22", "-0.4"},
  };
  A::main_build_units_menu(w());  // the degree-C toggle is its last item
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    sim().with_instrument([&](sim::Instrument& m) { m.set_thermocouples(c.pin17, c.pin22); });
    A::set_deg_c_ticked(w(), c.deg_c);
    EXPECT_EQ(update(), c.result);
    EXPECT_EQ(text_of(A::lb_rotor_temp(w())), c.label);
  }
  // the level dropped below technician while the link waited: "TP" and its unit
  A::set_deg_c_ticked(w(), false);
  g_access_mode = 0;
  EXPECT_EQ(update(), "77.0");
  EXPECT_EQ(text_of(A::lb_rotor_temp(w())),
            "Rotor Temp:77.0 \xba"
            "F");
}

TEST_F(TechyPanelsTest, CalButtonsFollowTheRotorShuntBits) {
  struct Case {
    int bits;
    int lit;  // btn_cmd index shown green
  };
  for (const Case c : {Case{3, 0}, Case{1, 2}, Case{0, 1}, Case{2, 1}}) {
    SCOPED_TRACE(c.bits);
    sim().with_instrument([&](sim::Instrument& m) { m.set_shunt_bits(c.bits); });
    update();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(A::back_color(A::btn_cmd(w())[i]), i == c.lit ? kGreen : A::window_colour(w())) << i;
  }
  EXPECT_EQ(lines_of(rotor_panel())[0].substr(0, 13), "v1005 +off(2,");
}

TEST_F(TechyPanelsTest, RotorStatusMustBeMoreThan23HexDigits) {
  std::vector<std::int32_t> words;
  EXPECT_TRUE(axo_rotor_words("2A000000BC02BA0200000700", words));
  EXPECT_EQ(words, (std::vector<std::int32_t>{42, 0, 700, 698, 0, 7}));
  EXPECT_TRUE(axo_rotor_words("FFFF0000", words) == false);
  EXPECT_FALSE(axo_rotor_words("2A000000BC02BA020000070", words)) << "23 digits";
  EXPECT_FALSE(axo_rotor_words("2A000000BC02BA02000007G0", words)) << "not hexadecimal";

  // an unreadable status: red panel, no temperature, the buttons and counter untouched
  sim::Faults f;
  f.error_commands = {"RCR"};
  sim().set_faults(f);
  const std::int32_t counter = A::prev_message_counter(w());
  bool new_data = false;
  EXPECT_EQ(update(0.25, new_data), "");
  EXPECT_FALSE(new_data);
  EXPECT_EQ(A::prev_message_counter(w()), counter);
  EXPECT_EQ(A::back_color(A::techy(w()).ui.lb_techy_rotor_config), kRed);
  EXPECT_EQ(rotor_panel().substr(0, 4), "\nP0:") << "the data words are still shown";
  EXPECT_EQ(power_panel().substr(0, 7), "14.65% ");
  EXPECT_FALSE(test::was_sent(sim(), "RB"));
}

TEST_F(TechyPanelsTest, StaleMarkWhenTheMessageCounterStops) {
  const std::int32_t normal = A::normal_colour(w());
  // the link is gone: the rotor's counter stands still
  sim().set("OFA", "12000000");
  bool new_data = false;
  update(0.25, new_data);
  new_data = true;
  update(0.25, new_data);
  EXPECT_FALSE(new_data);
  EXPECT_EQ(A::back_color(A::lb_data(w())), kRed);
  // a message arrives: new data and the button-face colour again
  sim().with_instrument(
      [&](sim::Instrument& m) { m.set_rotor_message_counter(A::prev_message_counter(w()) + 1); });
  update(0.25, new_data);
  EXPECT_TRUE(new_data);
  EXPECT_EQ(A::back_color(A::lb_data(w())), normal);
}

TEST_F(TechyPanelsTest, MessageRateAcrossTheCounterWrapOnTheInjectedClock) {
  std::uint32_t now = 100000;
  platform::set_raw_ms_source([&] { return now; });
  ms_counter_reset();
  sim().set("OFA", "12000000");  // no link: the counter holds what is set
  auto counter_at = [&](long count) {
    sim().with_instrument([&](sim::Instrument& m) { m.set_rotor_message_counter(count); });
    update();
    return lines_of(rotor_panel()).at(2);
  };
  counter_at(32762);
  now += 1000;
  // 32772 is -32764 as a signed word: ten messages in a second, not a negative rate
  EXPECT_EQ(counter_at(32772), "#VR:1005  #RT:-32764 (10.0 Hz)");
  // the same clock reading counts as 1 ms later
  EXPECT_EQ(counter_at(32773), "#VR:1005  #RT:-32763 (1000.0 Hz)");
  platform::set_raw_ms_source({});
  ms_counter_reset();
}

TEST_F(TechyPanelsTest, ArIsAskedABoundedNumberOfTimes) {
  sim::Faults f;
  f.error_commands = {"AR"};
  sim().set_faults(f);
  sim().clear_transcript();
  update();
  EXPECT_EQ(sim().count_sent("AR"), 5u);
  EXPECT_NE(power_panel().find("???:!"), std::string::npos) << power_panel();
  EXPECT_EQ(A::techy(w()).technician_summary(), "");
  // and not at all once the program is leaving
  rs232_set_exit_flag(true);
  sim().clear_transcript();
  update();
  EXPECT_EQ(sim().count_sent("AR"), 0u);
  rs232_set_exit_flag(false);
}

// The panel reads "PR" as a 16-bit word: a rate beyond it is a bad reply, asked
// again and then put to the user; Skip leaves the panel without a rate.
TEST_F(TechyPanelsTest, PowerRateBeyond16BitsIsABadReply) {
  sim::Faults f;
  f.set_replies = {{"PR", "70000"}};
  sim().set_faults(f);
  sim().clear_transcript();
  test::PromptScript script;
  script.press("\"APR\"", 2);  // Skip
  update();
  EXPECT_EQ(sim().count_sent("PR"), 3u);
  EXPECT_EQ(A::back_color(A::techy(w()).ui.lb_techy_other), kRed);
  EXPECT_EQ(A::tech_values(w()).power_rate, 600) << "the stand-in rate";
}

TEST_F(TechyPanelsTest, OlderFirmwareAsksLess) {
  struct Case {
    const char* main;
    bool pwa, pda, xe;
  };
  g_access_mode = kEngLevel;
  sim().set("PWA", "3000000");  // the instrument's own coefficients differ from the built-in pair
  for (const Case c : {Case{"165", true, true, true}, Case{"116", true, false, true},
                       Case{"109", true, false, false}, Case{"96", false, false, false}}) {
    SCOPED_TRACE(c.main);
    test::store_axo_record("78", c.main);
    sim().clear_transcript();
    update();
    EXPECT_EQ(test::was_sent(sim(), "PWA") && test::was_sent(sim(), "PWB"), c.pwa);
    EXPECT_EQ(test::was_sent(sim(), "PDA"), c.pda);
    EXPECT_EQ(test::was_sent(sim(), "XE"), c.xe);
    if (!c.xe) {
      EXPECT_NE(rotor_panel().find(" (N/A)  MF="), std::string::npos) << rotor_panel();
    }
  }
  // the built-in coefficients at 96: (1698894.25 / c1 - 10.233) x 512 x 0.001
  EXPECT_TRUE(std::regex_search(power_panel(), std::regex(R"(/512  \(75\.0\d\))"))) << power_panel();
}

TEST_F(TechyPanelsTest, TerminationIsReadAndToggledFromFirmware91) {
  QAction* item = A::menu_item(w(), MN_485_TERMINATION);
  bool toggle = true;
  A::main_sync_485_termination(w(), toggle);
  EXPECT_EQ(sim().get("CM"), "1");
  EXPECT_TRUE(A::menu_ticked(item));
  toggle = false;
  sim().clear_transcript();
  A::main_sync_485_termination(w(), toggle);
  EXPECT_EQ(test::commands_sent(sim()), (std::vector<std::string>{"CM"}));
  EXPECT_TRUE(A::menu_ticked(item));

  test::store_axo_record("78", "90");
  sim().clear_transcript();
  toggle = true;
  A::main_sync_485_termination(w(), toggle);
  EXPECT_TRUE(test::commands_sent(sim()).empty());
  EXPECT_FALSE(A::menu_ticked(item));
  EXPECT_EQ(sim().get("CM"), "1");
}

// The panels keep the width the layout gives them: a line longer than that
// is drawn in a smaller type instead of being cut off.
TEST_F(TechyPanelsTest, EveryLineFitsItsPanel) {
  const QFont base = w().font();
  auto widest_line = [](const QLabel* panel) {
    const QFontMetricsF fm(panel->font());
    qreal widest = 0;
    for (const QString& line : panel->text().split(QLatin1Char('\n')))
      widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
  };
  sim().set("AS", "65535");  // a wide shunt reply makes the rotor's first line longer still
  update();
  ASSERT_NE(rotor_panel().find("ID:A"), std::string::npos) << rotor_panel();
  ASSERT_NE(power_panel().find(")\n"), std::string::npos) << "the duty's closing bracket: " << power_panel();
  for (const QLabel* panel : {A::techy(w()).ui.lb_techy_rotor_config, A::techy(w()).ui.lb_techy_other}) {
    EXPECT_LE(widest_line(panel), panel->contentsRect().width()) << text_of(panel);
    EXPECT_GE(panel->font().pointSizeF(), 5.5) << "still readable";
  }

  sim::Faults f;
  f.error_commands = {"RCR"};  // an unreadable rotor status leaves the short lines only
  sim().set_faults(f);
  update();
  EXPECT_EQ(A::techy(w()).ui.lb_techy_rotor_config->font(), base) << "short lines in the window's own type";
}

// A click on the power panel switches on the chart's grey trace of a second
// sample, read at each plotted sample while the technical traces draw.
TEST_F(TechyPanelsTest, ClickOnThePowerPanelDrawsASecondSampleInGrey) {
  std::uint32_t now = 5000;
  platform::set_raw_ms_source([&now] { return now; });
  ms_counter_reset();
  A::interval(w()) = 1000;
  A::full_update(w()) = true;
  A::dots(w()) = true;  // the torque's dash lies far above the chart; only the grey dash shows
  A::upper(w()) = 100000;
  A::lower(w()) = -100000;
  double span = 1.0;
  A::main_set_seconds_per_screen(w(), span);
  auto grey_pixels = [this] {
    const QImage& image = A::pic_graph(w())->picture();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += test::pixel_colour(image, x, y) == 0xC0C0C0;
    return n;
  };
  auto plot_at = [&](std::uint32_t t) {
    now = t;
    double far_above = 1e9;
    sim().clear_transcript();
    A::main_plot_graph_sample(w(), far_above);
    return sim().count_sent("XC");
  };
  EXPECT_EQ(plot_at(5100), 0u) << "off at start: no second sample";
  EXPECT_EQ(grey_pixels(), 0);

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(A::techy(w()).ui.lb_techy_other, &press);
  EXPECT_EQ(plot_at(5200), 1u) << "one more sample per plotted sample";
  EXPECT_GT(grey_pixels(), 0);

  QApplication::sendEvent(A::techy(w()).ui.lb_techy_other, &press);
  EXPECT_EQ(plot_at(5300), 0u) << "a second click switches it off";
  platform::set_raw_ms_source({});
  ms_counter_reset();
}

TEST_F(TechyPanelsTest, TheLoopRunsThePanelsAtTechnicianLevel) {
  prepare();
  EXPECT_TRUE(test::was_sent(sim(), "CM")) << "termination read at the loop's start";
  EXPECT_EQ(A::techy(w()).ui.btn_os->text(), "13.56 MHz");
  A::interval(w()) = 0.001;
  sim().clear_transcript();
  pass();
  pass();
  EXPECT_TRUE(test::was_sent(sim(), "RCR"));
  EXPECT_FALSE(test::was_sent(sim(), "RCC")) << "the ordinary panel is not read";
  EXPECT_EQ(run_.temperature_text, "67.5") << "the data log's temperature at technician level";
  EXPECT_FALSE(A::techy(w()).technician_summary().empty());
}

}  // namespace
}  // namespace qor
