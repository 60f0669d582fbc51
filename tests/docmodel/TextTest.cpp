// Text helpers: fixed buffers are never overrun, UTF-16 and UTF-8 convert without loss.
#include "kyobjects/KyText.h"

#include <gtest/gtest.h>

// The four-unit buffer holds three characters plus the terminating zero, so "xyz" just fits while
// "wxyz" would need five units.
TEST(KyText, CopyIntoFixedBuffers)
{
    KyChar buffer[4] = {u'a', u'b', u'c', 0};
    EXPECT_TRUE(ky::copyText(u"xyz", buffer, 4));
    EXPECT_EQ(ky::textOf(buffer, 4), u"xyz");
    EXPECT_FALSE(ky::copyText(u"wxyz", buffer, 4)) << "a text that does not fit is refused";
    EXPECT_EQ(ky::textOf(buffer, 4), u"xyz") << "and the buffer is unchanged";
    // The false result reports the cut, but unlike copyText the buffer is written: "wxyz" becomes
    // "wxy" and a zero.
    EXPECT_FALSE(ky::copyTextCut(u"wxyz", buffer, 4));
    EXPECT_EQ(ky::textOf(buffer, 4), u"wxy");
    EXPECT_EQ(buffer[3], 0);
    EXPECT_TRUE(ky::copyTextCut(u"", buffer, 4));
    EXPECT_EQ(buffer[0], 0);
    const KyChar unterminated[3] = {u'p', u'q', u'r'};
    EXPECT_EQ(ky::textOf(unterminated, 3), u"pqr") << "never reads past the buffer";
    EXPECT_EQ(ky::textOf(nullptr, 3), u"");
    // With size 0 there is not even room for the terminator, so the copy must fail.
    EXPECT_FALSE(ky::copyText(u"a", buffer, 0));
}

TEST(KyText, Utf8RoundTripAndBrokenInput)
{
    struct Case {
        std::u16string utf16;
        std::string utf8;
    };
    const Case cases[] = {
        {u"plain", "plain"},
        {u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
        {u"\u6f22\u5b57", "\xe6\xbc\xa2\xe5\xad\x97"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ky::toUtf8(c.utf16), c.utf8);
        EXPECT_EQ(ky::fromUtf8(c.utf8), c.utf16);
    }
    EXPECT_EQ(ky::toUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd") << "lone surrogate";
    // The literal is split because a hex escape would otherwise swallow the b as another hex
    // digit.
    EXPECT_EQ(ky::fromUtf8("a\xff" "b"), u"a\uFFFDb");
    // Each byte that cannot be decoded gives its own U+FFFD, so these two bytes give two of them,
    // as does the cut sequence below.
    EXPECT_EQ(ky::fromUtf8("\xc0\xaf"), u"\uFFFD\uFFFD") << "overlong form";
    EXPECT_EQ(ky::fromUtf8("\xe6\xbc"), u"\uFFFD\uFFFD") << "truncated sequence";
    EXPECT_EQ(ky::fromPath(ky::toPath(u"/tmp/\u00e9 x.png")), u"/tmp/\u00e9 x.png");
}
