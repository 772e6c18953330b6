// The one conversion of the system's captions: CR LF, a lone CR and LF each
// give one line break; the other bytes stay Latin-1.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_qt.h"

namespace qor::platform {
namespace {

TEST(CaptionText, EveryLineEndGivesOneLineBreak) {
  const struct {
    std::string caption;
    QString shown;
  } cases[] = {
      {"TARE\r\n0", "TARE\n0"},
      {"TARE\r0", "TARE\n0"},
      {"TARE\n0", "TARE\n0"},
      {"a\r\r\nb", "a\n\nb"},  // a lone CR before a CR LF: two breaks
      {"a\n\rb", "a\n\nb"},    // LF CR is no pair
      {"end\r", "end\n"},
      {"\r\n\r\n", "\n\n"},
      {"90\272F", QString::fromLatin1("90\272F")},  // the degree sign, byte 186, stays
  };
  for (const auto& c : cases) EXPECT_EQ(caption_to_qstring(c.caption), c.shown) << c.caption;
}

}  // namespace
}  // namespace qor::platform
