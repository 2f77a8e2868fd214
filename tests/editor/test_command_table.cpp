// SPDX-License-Identifier: GPL-3.0-or-later
// The command table's own rules, on which the window and the CLI build: unique names and step
// words, places without gaps, parents before children, and menu items that pass their step
// one of its own choices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "commands/command_table.h"

namespace sonvira {
namespace {

// Every row with the field has one place in the order, and the order holds nothing else.
void ExpectOnePlaceEach(const std::vector<const CommandRow*>& order, const char* CommandRow::*field,
                        const char* what) {
    const size_t rows = std::count_if(CommandTable().begin(), CommandTable().end(),
                                      [&](const CommandRow& r) { return r.*field != nullptr; });
    EXPECT_EQ(order.size(), rows) << what;
    EXPECT_EQ(std::set<const CommandRow*>(order.begin(), order.end()).size(), order.size()) << what;
}

TEST(CommandTable, NamesAndStepWordsAreUniqueAndPlacesHaveNoGaps) {
    std::set<std::string> names, words, keys;
    for (const CommandRow& r : CommandTable()) {
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        if (r.cliWord) {
            EXPECT_TRUE(words.insert(r.cliWord).second) << r.cliWord;
        }
        if (r.toolKey) {
            EXPECT_TRUE(keys.insert(r.toolKey).second) << r.toolKey;
            EXPECT_TRUE(r.picture && *r.picture && r.toolTip && *r.toolTip) << r.name;
        }
        EXPECT_EQ(r.kind == EntryKind::CliOnly, r.cliWord && !*r.caption && !r.toolKey) << r.name;
    }
    ExpectOnePlaceEach(StepRows(), &CommandRow::cliWord, "help order");
    ExpectOnePlaceEach(ToolbarRows(), &CommandRow::toolKey, "toolbar order");
    for (const char* name : {"mnuOpen", "keyPlayOrStop", "cliPrint"}) EXPECT_NE(FindCommand(name), nullptr) << name;
    EXPECT_EQ(FindCommand("Open"), nullptr);
}

TEST(CommandTable, EachParentIsAnEarlierMenu) {
    std::set<std::string> menus;
    for (const CommandRow& r : CommandTable()) {
        const bool placed =
            r.kind != EntryKind::ButtonOnly && r.kind != EntryKind::KeyOnly && r.kind != EntryKind::CliOnly;
        if (r.parent) EXPECT_TRUE(menus.count(r.parent)) << r.name;
        else EXPECT_TRUE(!placed || r.kind == EntryKind::Menu) << r.name;  // only menus on the menu bar
        if (r.kind == EntryKind::Menu) menus.insert(r.name);
    }
}

// A submenu that is a step runs its items with their argument: the items' words are exactly
// the step's choices, in order, and each item runs the step's function.
TEST(CommandTable, ItemsOfAStepMenuPassItsChoices) {
    int stepMenus = 0;
    for (const CommandRow& menu : CommandTable()) {
        if (menu.kind != EntryKind::Menu || !menu.cliWord) continue;
        ++stepMenus;
        SCOPED_TRACE(menu.name);
        ASSERT_EQ(ParamCount(menu), 1u);
        ASSERT_NE(menu.check, nullptr);
        std::string words;
        for (const CommandRow& item : CommandTable()) {
            if (!item.parent || std::strcmp(item.parent, menu.name) != 0) continue;
            ASSERT_NE(item.arg, nullptr) << item.name;
            EXPECT_EQ(item.run, menu.run) << item.name;
            EXPECT_EQ(menu.check({item.arg}), "") << item.name;
            if (!words.empty()) words += '|';
            words += item.arg;
        }
        // Edit Channel's step also takes the channels past the items' two.
        if (std::strcmp(menu.name, "mnuEditChannel") == 0) EXPECT_EQ(menu.check({"3"}), "");
        else EXPECT_EQ(menu.check({"?"}), "expected " + words + ", got '?'");
        EXPECT_NE(menu.check({"?"}), "");
    }
    EXPECT_EQ(stepMenus, 6);  // Paste Mode, Amplify, Compress, Expand, Fade, Edit Channel
    for (const CommandRow& r : CommandTable()) {
        const CommandRow* parent = r.parent ? FindCommand(r.parent) : nullptr;
        if (r.arg) {
            EXPECT_TRUE(parent && parent->cliWord) << r.name;
        }
    }
}

}  // namespace
}  // namespace sonvira
