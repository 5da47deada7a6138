"""build/programs/gallery lists in tmux: a long list scrolled with keys, its scroll bar's
arrows, track and thumb, a double-clicked entry, drop-down lists opened and closed with
the mouse, Enter and Escape, and typing into text fields."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

# The lists page: a list of "Item 000" … "Item 099" at column 7, rows 6 to 21, 32 columns
# wide with its bar in column 38; the names start in column 8.
LIST_X, LIST_Y, LIST_ROWS, BAR_X = 7, 6, 16, 38
# The magic-type drop-down: field at column 55, row 6, button in column 71, its list of
# 18 columns and 3 rows at column 56, row 7.
MAGIC_BUTTON = (71, 6)
MAGIC_LIST = (56, 7, 18, 3)
# The editable material drop-down one below the other, and the name field.
MATERIAL_FIELD = (55, 12)
NAME_FIELD = (55, 22)


def region(screen, x, y, w, h):
    return [screen[r - 1][x - 1:x - 1 + w] for r in range(y, y + h)]


def shown_item(screen, row):
    """The entry shown on a row of the list, e.g. 'Item 010', or '' for a blank row."""
    return screen[row - 1][LIST_X:LIST_X + 8].strip()


class ListsTest(harness.LoggedSessionTest):
    def start_page(self):
        s = self.start([harness.program("gallery"), "lists"], env={"GALLERY_LOG": self.log})
        s.wait_for("Lists")
        s.wait_for("Last:")
        return s

    def finish(self, s):
        s.leave()
        self.assertEqual(self.log_lines()[-1], "exit")

    # ---- the long list -------------------------------------------------------------------

    def test_keys_scroll_the_long_list(self):
        s = self.start_page()
        s.keys("Tab", "Down", "Down", "Down")
        self.wait_log(s, "list select 3 Item 003")
        s.keys("PPage")  # nothing above the first page: PgUp from 3 goes to 0
        self.wait_log(s, "list select 0 Item 000")
        s.keys("NPage")
        self.wait_log(s, "list select 15 Item 015")
        s.keys("Down")  # past the last row: the selection lands in the middle
        self.wait_log(s, "list select 16 Item 016")
        screen = s.wait_for("Item 023")
        self.assertEqual(shown_item(s.screen(), LIST_Y), "Item 008")
        s.keys("End")
        self.wait_log(s, "list select 99 Item 099")
        screen = s.screen()
        self.assertEqual(shown_item(screen, LIST_Y), "Item 091")
        self.assertEqual(shown_item(screen, LIST_Y + 8), "Item 099")
        self.assertEqual(shown_item(screen, LIST_Y + 9), "")
        # The thumb stands on the last track row.
        self.assertEqual(screen[LIST_Y + LIST_ROWS - 3][BAR_X - 1], "\u25a0")
        s.keys("Home")
        self.wait_log(s, "list select 0 Item 000")
        self.assertEqual(shown_item(s.screen(), LIST_Y), "Item 000")
        s.keys("Up")  # at the top: nothing changes
        s.keys("Enter")
        self.wait_log(s, "list choose Item 000 0")
        self.assertEqual(self.log_lines().count("list select 0 Item 000"), 2)
        self.finish(s)

    def test_scroll_bar_arrows_track_and_thumb(self):
        s = self.start_page()
        down_arrow = (BAR_X, LIST_Y + LIST_ROWS - 1)
        s.click(*down_arrow)  # the press brings the focus, the release takes the step
        self.wait_log(s, "list select 1 Item 001")
        s.click(BAR_X, 15)  # the track below the thumb: a page of 15
        self.wait_log(s, "list select 16 Item 016")
        s.wait_for("Item 023")
        self.assertEqual(shown_item(s.screen(), LIST_Y), "Item 008")
        s.click(BAR_X, 8)  # above the thumb: a page back lands on the first track row
        self.wait_log(s, "list select 0 Item 000")

        # Drag the thumb from the first track row down to row 14, then to the bottom.
        s.mouse("press", BAR_X, 7)
        s.mouse("drag", BAR_X, 10)
        s.mouse("drag", BAR_X, 14)
        self.wait_log(s, "list select 56 Item 056")
        s.mouse("release", BAR_X, 14)
        s.wait_for("Item 048")
        screen = s.screen()
        self.assertEqual(shown_item(screen, LIST_Y), "Item 048")
        self.assertEqual(screen[13][BAR_X - 1], "\u25a0")
        s.mouse("press", BAR_X, 14)
        s.mouse("drag", 60, 22)  # below and beside the bar: the drag follows the row
        self.wait_log(s, "list select 99 Item 099")
        s.mouse("drag", BAR_X, 7)
        self.wait_log(s, "list select 0 Item 000", count=2)
        s.mouse("release", BAR_X, 7)
        s.keys("Down")  # a key after the release, to know it has been taken
        self.wait_log(s, "list select 1 Item 001", count=2)
        selects = [line for line in self.log_lines() if line.startswith("list select")]
        # The release on the bar selected nothing of its own.
        self.assertEqual(selects[-3:], ["list select 99 Item 099", "list select 0 Item 000",
                                        "list select 1 Item 001"])
        self.finish(s)

    def test_double_click_chooses_an_entry(self):
        s = self.start_page()
        s.click(12, LIST_Y + 3)
        s.click(12, LIST_Y + 3)
        self.wait_log(s, "list choose Item 003 30")
        self.assertIn("list select 3 Item 003", self.log_lines())
        s.wait_for("Last: list choose Item 003 30")
        self.finish(s)

    # ---- drop-down lists -----------------------------------------------------------------

    def test_drop_down_opens_and_closes_with_the_mouse(self):
        s = self.start_page()
        under = region(s.screen(), *MAGIC_LIST)
        s.click(*MAGIC_BUTTON)
        s.wait_until(lambda: region(s.screen(), *MAGIC_LIST)[1].strip().startswith("Artifact"),
                     what="the open list")
        shown = region(s.screen(), *MAGIC_LIST)
        self.assertEqual([r[1:10] for r in shown], ["Unknown  ", "Artifact ", "Regular  "])
        self.assertEqual(s.screen()[5][MAGIC_BUTTON[0] - 1], "\u2191")
        # A double click on an entry chooses it and closes the list.
        s.click(60, 9)
        s.click(60, 9)
        self.wait_log(s, "magic Regular (list Regular)")
        screen = s.screen()
        self.assertEqual(region(screen, *MAGIC_LIST), under)
        self.assertIn("Magic Type:  Regular ", screen[5])
        self.assertEqual(screen[5][MAGIC_BUTTON[0] - 1], "\u2193")

        # A click beside the open list closes it without a choice.
        s.click(*MAGIC_BUTTON)
        s.wait_until(lambda: "Artifact" in region(s.screen(), *MAGIC_LIST)[1], what="open")
        s.click(20, 30)
        self.wait_log(s, "magic Regular (list Regular)", count=2)
        self.assertEqual(region(s.screen(), *MAGIC_LIST), under)

        # So does a second press on the button.
        s.click(*MAGIC_BUTTON)
        s.wait_until(lambda: "Artifact" in region(s.screen(), *MAGIC_LIST)[1], what="open")
        s.click(*MAGIC_BUTTON)
        self.wait_log(s, "magic Regular (list Regular)", count=3)
        self.assertEqual(region(s.screen(), *MAGIC_LIST), under)
        self.finish(s)

    def test_drop_down_with_enter_and_escape(self):
        s = self.start_page()
        under = region(s.screen(), *MAGIC_LIST)
        s.keys("Tab", "Tab", "Enter")
        s.wait_until(lambda: "Artifact" in region(s.screen(), *MAGIC_LIST)[1], what="open")
        s.keys("Escape")
        self.wait_log(s, "magic Unknown (list Unknown)")
        self.assertEqual(region(s.screen(), *MAGIC_LIST), under)
        s.keys("Enter", "Down", "Enter")
        self.wait_log(s, "magic Artifact (list Artifact)")
        self.assertIn("Magic Type:  Artifact ", s.screen()[5])
        # A selection moved before Escape stays moved in the list, not in the field.
        s.keys("Enter", "Down", "Escape")
        self.wait_log(s, "magic Artifact (list Regular)")
        self.assertEqual(region(s.screen(), *MAGIC_LIST), under)
        self.finish(s)

    # ---- text fields ---------------------------------------------------------------------

    def test_typing_into_fields(self):
        s = self.start_page()
        s.click(NAME_FIELD[0] + 1, NAME_FIELD[1])
        s.type("Zed")
        s.keys("Left", "BSpace", "Home")
        s.type("A")
        s.keys("Enter")
        self.wait_log(s, "field Name AZd")
        self.assertIn("Name:  AZd ", s.screen()[NAME_FIELD[1] - 1])

        # The editable drop-down takes typing where it was clicked; Enter opens its list.
        material_list = (MATERIAL_FIELD[0] + 1, MATERIAL_FIELD[1] + 1, 18, 5)
        under = region(s.screen(), *material_list)
        s.click(MATERIAL_FIELD[0] + 4, MATERIAL_FIELD[1])
        s.type("y")
        s.wait_for("Irony")
        s.keys("Enter")
        s.wait_until(lambda: "Adamantium" in region(s.screen(), *material_list)[0],
                     what="the material list")
        s.keys("Escape")
        self.wait_log(s, "material Irony (list Adamantium)")
        self.assertEqual(region(s.screen(), *material_list), under)
        self.finish(s)


if __name__ == "__main__":
    unittest.main()
