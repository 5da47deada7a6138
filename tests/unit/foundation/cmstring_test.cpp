// The text class.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/cmstring.h"

namespace {

// The class invariant: a text of exactly `length` characters, or no text and length 0.
void expect_sound(const ::string& s, const char* expected) {
    // A null expectation stands for the state without text, which differs from an empty text: that
    // one has a buffer and length 0.
    if (!expected) {
        EXPECT_EQ(s.text, nullptr);
        EXPECT_EQ(s.length, 0);
        return;
    }
    // Stops here on a null text, before the comparisons below use it.
    ASSERT_NE(s.text, nullptr);
    EXPECT_STREQ(s.value(), expected);
    EXPECT_EQ(s.length, std::strlen(expected));
}

TEST(CmString, Construction) {
    ::string empty;
    expect_sound(empty, "");
    ::string from_text("abc");
    expect_sound(from_text, "abc");
    ::string from_null(static_cast<const char*>(nullptr));
    expect_sound(from_null, nullptr);
    ::string copy(from_text);
    expect_sound(copy, "abc");
    // Each object needs its own buffer, or changing or destroying one would affect the other.
    EXPECT_NE(copy.text, from_text.text);
}

TEST(CmString, DestroyClearAndChange) {
    ::string s("abc");
    // destroy leaves no text at all, while clear brings back an empty one, so a destroyed object
    // can be used again.
    s.destroy();
    expect_sound(s, nullptr);
    s.clear();
    expect_sound(s, "");
    s.change("xyz");
    expect_sound(s, "xyz");
    // The source lies in the buffer being replaced, so it must be copied before that buffer is
    // released.
    s.change(s.value() + 1); // from inside its own text
    expect_sound(s, "yz");
    s.change(nullptr);
    expect_sound(s, nullptr);
}

TEST(CmString, Assignment) {
    ::string s("abc"), t("long text");
    s = t;
    expect_sound(s, "long text");
    EXPECT_NE(s.text, t.text);
    ::string& same = s;
    // Assigning an object to itself must not free the text before copying it.
    s = same;
    expect_sound(s, "long text");
    s = "q";
    expect_sound(s, "q");
    s = static_cast<const char*>(nullptr);
    expect_sound(s, nullptr);
    s = 'z';
    expect_sound(s, "z");
}

TEST(CmString, Comparisons) {
    const ::string ab("ab"), abc("abc"), upper("ABC"), lower("abc");
    EXPECT_FALSE(ab == abc);
    EXPECT_TRUE(abc == lower);
    EXPECT_TRUE(ab < abc);
    EXPECT_FALSE(abc < ab);
    EXPECT_TRUE(abc <= lower);
    EXPECT_FALSE(abc < lower);

    EXPECT_EQ(stricmp(&upper, &lower), 0);
    EXPECT_LT(strcmp(&upper, &lower), 0);
    EXPECT_EQ(strcmp(&upper, &lower), 'A' - 'a');
    EXPECT_EQ(strcmp(&abc, &lower), 0);
    // The result is the difference of the first unequal characters, with the terminator counting
    // as 0: 0 - 'c'.
    EXPECT_EQ(strcmp(&ab, &abc), -'c'); // the end of one text against a character
    EXPECT_EQ(strcmp(&abc, "abd"), 'c' - 'd');
    // E9 is -23 as a signed character and sorts before 'a', which is 97; unsigned it would be 233
    // and sort after.
    const ::string high("\xE9"), low("a");
    EXPECT_LT(strcmp(&high, &low), 0); // characters are signed 8-bit values

    ::string none(static_cast<const char*>(nullptr));
    // A missing text gives -1024 on either side, so swapping the arguments does not change the
    // sign. Differences of 8-bit characters stay within 255 either way and cannot be mistaken for
    // it.
    EXPECT_EQ(strcmp(&none, &abc), -1024);
    EXPECT_EQ(strcmp(&abc, &none), -1024);
    EXPECT_EQ(strcmp(nullptr, &abc), -1024);
    EXPECT_EQ(strcmp(&abc, static_cast<const char*>(nullptr)), -1024);
    EXPECT_EQ(stricmp(&abc, nullptr), -1024);
    EXPECT_EQ(stricmp(&none, &abc), -1024);
}

TEST(CmString, Appending) {
    ::string s("xy");
    s += "abc";
    expect_sound(s, "xyabc");
    s += static_cast<const char*>(nullptr);
    expect_sound(s, "xyabc");
    s += '!';
    expect_sound(s, "xyabc!");
    s += ::string("--");
    expect_sound(s, "xyabc!--");
    // Source and destination are the same buffer, so growing it must not lose the characters still
    // to be appended.
    s += s; // its own text
    expect_sound(s, "xyabc!--xyabc!--");
    ::string none(static_cast<const char*>(nullptr));
    none += "alone";
    expect_sound(none, "alone");
}

TEST(CmString, RemovingFromTheFront) {
    struct Case {
        int n;
        const char* expected;
    };
    // An int removes that many characters from the front: 2 turns abcde into cde. More than the
    // length leaves an empty text, not a null one, and a negative number changes nothing.
    const Case cases[] = {{2, "cde"}, {7, ""}, {-1, "abcde"}, {0, "abcde"}, {5, ""}};
    for (const Case& c : cases) {
        ::string s("abcde");
        s += c.n;
        expect_sound(s, c.expected);
        const ::string t = ::string("abcde") + c.n;
        expect_sound(t, c.expected);
    }
}

TEST(CmString, RemovingFromTheEnd) {
    struct Case {
        short n;
        const char* expected;
    };
    // The operand is a short and the characters go from the end: 3 leaves ab. Limits are as at the
    // front, so 9 empties the text and -2 is ignored.
    const Case cases[] = {{3, "ab"}, {9, ""}, {0, "abcde"}, {-2, "abcde"}, {5, ""}};
    for (const Case& c : cases) {
        ::string s("abcde");
        s -= c.n;
        expect_sound(s, c.expected);
    }
    ::string empty;
    empty -= 1;
    expect_sound(empty, "");
    ::string s("ab");
    --s;
    expect_sound(s, "a");
    --s;
    expect_sound(s, "");
    --s;
    expect_sound(s, "");
}

TEST(CmString, CaseChanges) {
    ::string s("MiXed 123 \xC4");
    EXPECT_EQ(lcase(&s), &s);
    expect_sound(s, "mixed 123 \xC4");
    EXPECT_EQ(ucase(&s), &s);
    expect_sound(s, "MIXED 123 \xC4");
    ::string none(static_cast<const char*>(nullptr));
    // Without a text the result is null, even though the object itself exists; otherwise the
    // argument is returned.
    EXPECT_EQ(lcase(&none), nullptr);
    EXPECT_EQ(ucase(nullptr), nullptr);
}

TEST(CmString, BuildingNewStrings) {
    const ::string a("ab"), b("cd");
    expect_sound(a + b, "abcd");
    expect_sound(a + 'x', "abx");
    expect_sound('x' + a, "xab");
    expect_sound(a + "text", "abtext");
    expect_sound("text" + a, "textab");
    // The operators build new objects, so the operand still has its first value.
    expect_sound(a, "ab");
}

TEST(CmString, WithANullTextTheResultIsAnIndependentCopy) {
    ::string* a = new ::string("kept");
    ::string copy = *a + static_cast<const char*>(nullptr);
    ::string front = static_cast<const char*>(nullptr) + *a;
    EXPECT_NE(copy.text, a->text);
    EXPECT_NE(front.text, a->text);
    // Deleting the source before the last checks means the results must not depend on its buffer.
    delete a;
    expect_sound(copy, "kept");
    expect_sound(front, "kept");
}

TEST(CmString, ATextLongerThanTheLengthCanHoldIsCut) {
    const std::string huge(70000, 'h');
    ::string s(huge.c_str());
    expect_sound(s, std::string(::string::kMaxLength, 'h').c_str());
    // The text is already at kMaxLength, so the append adds nothing and the length must not wrap
    // round.
    s += "more";
    EXPECT_EQ(s.length, ::string::kMaxLength);
    EXPECT_EQ(std::strlen(s.value()), ::string::kMaxLength);
}

} // namespace
