/*
 * Checks the module's UTF-8 to BSTR and wide to UTF-8 conversions: exact round trips, null inputs,
 * invalid bytes, and destinations too small for a whole character.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "launcher/com_string.h"
#include "launcher/text_conversion.h"
#include "tests/support/fake_launcher.h"

namespace {

TEST(Utf8ToBstr, RoundTripsNonAsciiTextExactly) {
  for (const char* text : {"", "plain", "\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x8E\xAE x"}) {
    SCOPED_TRACE(text);
    ComString converted;
    ASSERT_EQ(Utf8ToBstr(text, converted.receive()), S_OK);
    ASSERT_NE(converted.get(), nullptr);
    // Compared with this test's own decoder, then converted back and compared byte for byte with
    // the input.
    EXPECT_EQ(ToUtf16(converted.get()), Utf16(text));
    char back[64];
    ASSERT_EQ(WideToUtf8(converted.get(), back, sizeof back), S_OK);
    EXPECT_STREQ(back, text);
  }
}

TEST(Utf8ToBstr, NullTextGivesNullString) {
  // Seeded with a non-null value, so the check shows that the conversion overwrote it with null.
  BSTR converted = reinterpret_cast<BSTR>(&converted);
  EXPECT_EQ(Utf8ToBstr(nullptr, &converted), S_OK);
  EXPECT_EQ(converted, nullptr);
}

TEST(Utf8ToBstr, InvalidUtf8BecomesReplacementCharacters) {
  ComString converted;
  ASSERT_EQ(Utf8ToBstr("a\xFF"
                       "b\xC3",
                       converted.receive()),
            S_OK);
  // Each bad byte, including a lead byte cut off at the end of the text, becomes one U+FFFD.
  EXPECT_EQ(ToUtf16(converted.get()), u"a\uFFFDb\uFFFD");
}

TEST(WideToUtf8, NullSourceOrDestinationLeavesTheDestinationAlone) {
  char destination[8] = "keep";
  EXPECT_EQ(WideToUtf8(nullptr, destination, sizeof destination), E_INVALIDARG);
  EXPECT_STREQ(destination, "keep");
  OLECHAR text[] = {'x', 0};
  EXPECT_EQ(WideToUtf8(text, nullptr, 8), E_INVALIDARG);
  EXPECT_EQ(WideToUtf8(text, destination, 0), E_INVALIDARG);
  EXPECT_STREQ(destination, "keep");
}

// Capacity counts the terminator, so 1 leaves room only for it, and a character is never split to
// fill the remaining space.
TEST(WideToUtf8, TinyCapacityStillTerminates) {
  OLECHAR text[] = {0x65E5, 'a', 0};
  char destination[3] = {'#', '#', '#'};
  EXPECT_EQ(WideToUtf8(text, destination, 1), S_OK);
  EXPECT_EQ(destination[0], '\0');
  EXPECT_EQ(WideToUtf8(text, destination, 3), S_OK);  // the 3-byte character does not fit in 2
  EXPECT_EQ(destination[0], '\0');
}

}  // namespace
