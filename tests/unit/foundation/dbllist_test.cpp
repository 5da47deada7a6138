// The double-linked list of byte blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/dbllist.h"
#include "memory_limit.h"
#include "platform/script/script.h"
#include "scratch_dir.h"

namespace {

// Checks a doubly linked list that keeps copies of byte blocks and has one cursor, `current`, at
// which entries are inserted and deleted. The tests build short lists from strings, move the
// cursor, and compare the resulting order. That comparison walks the links forward and verifies
// the back links, the tail and the count on the way, so a right order also means an intact chain.
// Running out of memory ends the process, so that case runs in a child.
const char* text(void* body) {
    return static_cast<const char*>(body);
}

// The chain from head to tail and back must agree with itself and with the count.
std::vector<std::string> texts_of(const DBLLIST& list) {
    std::vector<std::string> forward;
    const DBLENTRY* last = nullptr;
    for (const DBLENTRY* e = list.head; e; e = e->next) {
        // `last` starts as null, so this also requires the head to have no predecessor.
        EXPECT_EQ(e->prev, last);
        forward.emplace_back(static_cast<const char*>(e->body));
        last = e;
    }
    EXPECT_EQ(last, list.tail);
    EXPECT_EQ(int(forward.size()), list.count());
    if (!list.head) {
        EXPECT_EQ(list.tail, nullptr);
    }
    return forward;
}

using Texts = std::vector<std::string>;

class DblListTest : public ::testing::Test {
  protected:
    DBLLIST list;
    // The member pointer lets one helper serve add_head, add_tail and add_current. The length
    // includes the terminator, because the bodies are read back as C strings.
    void* add(void* (DBLLIST::*how)(const void*, unsigned int), const char* t) {
        return (list.*how)(t, unsigned(std::strlen(t) + 1));
    }
};

TEST_F(DblListTest, ANewListIsEmpty) {
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.hold, nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.goto_head(), nullptr);
    EXPECT_EQ(list.goto_tail(), nullptr);
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.prev(), nullptr);
    EXPECT_EQ(list.get_current(), nullptr);
    // With no current entry there is nothing to delete, and 0 reports that.
    EXPECT_EQ(list.delete_entry(), 0);
    list.delete_list();
    EXPECT_EQ(list.count(), 0);
}

TEST_F(DblListTest, WalkingThreeTailInsertions) {
    add(&DBLLIST::add_tail, "a");
    add(&DBLLIST::add_tail, "b");
    add(&DBLLIST::add_tail, "c");
    EXPECT_EQ(list.count(), 3);
    EXPECT_STREQ(text(list.goto_head()), "a");
    EXPECT_STREQ(text(list.next()), "b");
    EXPECT_STREQ(text(list.next()), "c");
    // Stepping past the tail leaves no current entry, and further steps do not wrap round;
    // goto_tail or goto_head is needed to get back in.
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.next(), nullptr); // stays off the end
    EXPECT_STREQ(text(list.goto_tail()), "c");
    EXPECT_STREQ(text(list.prev()), "b");
    EXPECT_STREQ(text(list.prev()), "a");
    EXPECT_EQ(list.prev(), nullptr);
    EXPECT_EQ(texts_of(list), (Texts{"a", "b", "c"}));
    EXPECT_EQ(list.hold, list.tail); // the entry made last
}

TEST_F(DblListTest, AddHeadOnAFullListLeavesCurrentAlone) {
    add(&DBLLIST::add_head, "b");
    EXPECT_STREQ(text(list.get_current()), "b"); // the first entry becomes current
    add(&DBLLIST::add_tail, "c");
    // add_head returns the body of the new entry, although the cursor remains on "b".
    EXPECT_STREQ(text(add(&DBLLIST::add_head, "a")), "a");
    EXPECT_STREQ(text(list.get_current()), "b");
    EXPECT_EQ(texts_of(list), (Texts{"a", "b", "c"}));
}

TEST_F(DblListTest, TheBodyIsACopy) {
    char buffer[] = "orig";
    void* body = list.add_tail(buffer, sizeof buffer);
    // Overwriting the source afterwards would show through if the list had kept the pointer
    // instead of the bytes.
    std::strcpy(buffer, "new!");
    EXPECT_NE(body, static_cast<void*>(buffer));
    EXPECT_STREQ(text(body), "orig");
    EXPECT_EQ(list.tail->size, sizeof buffer);
}

TEST_F(DblListTest, AddCurrentInsertsInFrontOfCurrent) {
    add(&DBLLIST::add_tail, "b");
    add(&DBLLIST::add_tail, "d");
    list.goto_head();
    // The new entry is reached through the head here, because the call hands back "b", the body on
    // which the cursor stays.
    EXPECT_STREQ(text(add(&DBLLIST::add_current, "a")), "b"); // returns current's body
    EXPECT_STREQ(text(list.head->body), "a");
    list.goto_tail();
    add(&DBLLIST::add_current, "c");
    EXPECT_STREQ(text(list.get_current()), "d");
    EXPECT_EQ(texts_of(list), (Texts{"a", "b", "c", "d"}));
}

TEST_F(DblListTest, AddCurrentOffTheEndAppendsAndRestsOnTheOldTail) {
    add(&DBLLIST::add_current, "a"); // empty list: head, tail and current
    EXPECT_EQ(list.current, list.head);
    add(&DBLLIST::add_tail, "b");
    list.goto_tail();
    // One step beyond the tail clears the cursor, the state in which add_current appends instead
    // of inserting.
    list.next();
    ASSERT_EQ(list.current, nullptr);
    // The result is the old tail "b", not the new "c", and the cursor rests there too. Another
    // add_current would therefore insert between "b" and "c".
    EXPECT_STREQ(text(add(&DBLLIST::add_current, "c")), "b");
    EXPECT_STREQ(text(list.get_current()), "b");
    EXPECT_EQ(texts_of(list), (Texts{"a", "b", "c"}));
}

TEST_F(DblListTest, OrderedInsertionByWalking) {
    for (const char* t : {"m", "c", "x", "a", "p"}) {
        list.goto_head();
        // The walk stops at the first entry not smaller than the new text, or off the end. "p"
        // stops at "x" and goes in front of it; "x" itself passes "c" and "m", finds no entry and
        // is appended.
        while (list.get_current() && std::strcmp(text(list.get_current()), t) < 0)
            list.next();
        add(&DBLLIST::add_current, t);
    }
    EXPECT_EQ(texts_of(list), (Texts{"a", "c", "m", "p", "x"}));
}

TEST_F(DblListTest, DeletingEntries) {
    add(&DBLLIST::add_tail, "a");
    add(&DBLLIST::add_tail, "b");
    add(&DBLLIST::add_tail, "c");
    list.goto_head();
    list.next();
    EXPECT_EQ(list.delete_entry(), 1); // the middle
    // Deleting clears the cursor instead of moving it to a neighbour, so every further deletion
    // needs a new goto first.
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.delete_entry(), 0); // the first cleared current
    EXPECT_EQ(texts_of(list), (Texts{"a", "c"}));
    list.goto_tail();
    EXPECT_EQ(list.delete_entry(), 1);
    EXPECT_EQ(texts_of(list), (Texts{"a"}));
    // "a" has become the tail and must no longer point at the freed entry.
    EXPECT_EQ(list.tail->next, nullptr);
    list.goto_head();
    EXPECT_EQ(list.delete_entry(), 1); // the only entry
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.goto_head(), nullptr);
}

TEST_F(DblListTest, DeletingTheHeadMovesIt) {
    add(&DBLLIST::add_tail, "a");
    add(&DBLLIST::add_tail, "b");
    list.goto_head();
    EXPECT_EQ(list.delete_entry(), 1);
    EXPECT_EQ(texts_of(list), (Texts{"b"}));
    // The new head must not keep a link back to the freed one.
    EXPECT_EQ(list.head->prev, nullptr);
}

TEST_F(DblListTest, DeleteListEmptiesEverything) {
    for (const char* t : {"a", "b", "c", "d"})
        add(&DBLLIST::add_tail, t);
    list.goto_tail();
    list.delete_list();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.current, nullptr);
    // `hold` is reset as well; otherwise it would still point at a freed entry.
    EXPECT_EQ(list.hold, nullptr);
    EXPECT_EQ(list.count(), 0);
    add(&DBLLIST::add_tail, "again"); // and it works afterwards
    EXPECT_EQ(texts_of(list), (Texts{"again"}));
}

TEST_F(DblListTest, BinaryBodiesKeepEveryByte) {
    // The zero in second place would end a string copy after one byte, so the copy must go by the
    // given size of six.
    const unsigned char bytes[] = {'n', 0, 0x78, 0x56, 0x34, 0x12};
    const void* body = list.add_tail(bytes, sizeof bytes);
    EXPECT_EQ(std::memcmp(body, bytes, sizeof bytes), 0);
    EXPECT_EQ(list.head->size, sizeof bytes);
}

} // namespace

namespace {

TEST(DblListMemory, ExhaustedMemoryEndsInTheReportNamingTheMember) {
#if defined(ZARQUEL_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizer's allocator cannot be capped";
#elif defined(_WIN32)
    GTEST_SKIP() << "the report ends the program: it runs in a forked child, on POSIX only";
#else
    const ChildResult child = run_in_child([] {
        platform::ScriptScreen screen;
        // Static storage keeps the 60000 bytes off the stack.
        static char block[60000];
        DBLLIST* list = new DBLLIST;
        // Status 98 sets a cap that could not be applied apart from the report, which ends with
        // status 0. The 32 MiB hold at most 559 such blocks, so the loop runs out long before its
        // limit.
        if (!limit_memory_to_current_plus(32ul << 20)) std::exit(98);
        for (long i = 0; i < 1000000; ++i)
            list->add_tail(block, sizeof block);
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 0);
    // Each insertion allocates an entry and a body, and either request can be the one that fails.
    // Both reports are accepted, each with its own size.
    const bool body =
        child.out.find("BUG: Could not allocate memory for pointer!\n"
                       "    DBLENTRY *DBLLIST::create() - *hold->body (60000)\n\n\n") !=
        std::string::npos;
    const bool entry =
        child.out.find("BUG: Could not allocate memory for pointer!\n"
                       "    DBLENTRY *DBLLIST::create() - *hold (" +
                       std::to_string(sizeof(DBLENTRY)) + ")\n\n\n") != std::string::npos;
    EXPECT_TRUE(body || entry) << child.out;
#endif
}

} // namespace
