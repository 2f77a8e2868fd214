// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stand-ins for the window's dialogs and sound player: they answer from queues and record what
// the window asked, showed and played.

#include <QApplication>
#include <QUrl>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/ui_services.h"
#include "wave/sound_player.h"

namespace sonvira::test {

struct Shown {
    QString text, title;
};

// Answers every dialog from queues and records what the window showed.
class FakeServices final : public UiServices {
public:
    std::deque<std::optional<QString>> openAnswers, saveAnswers;
    std::deque<Answer> promptAnswers;
    std::deque<bool> yesNoAnswers;  // an empty queue answers No, the default
    std::vector<Shown> messages, prompts, questions;
    std::vector<QString> offeredNames;
    std::vector<QUrl> opened;
    int openDialogs = 0, saveDialogs = 0;

    std::optional<QString> GetOpenFileName(QWidget*, const QString& filter, const QString& name) override {
        ++openDialogs;
        filters.push_back(filter);
        offeredNames.push_back(name);
        return Take(openAnswers);
    }
    std::optional<QString> GetSaveFileName(QWidget*, const QString& filter, const QString& name) override {
        ++saveDialogs;
        filters.push_back(filter);
        offeredNames.push_back(name);
        return Take(saveAnswers);
    }
    // Save As: the formats offered and the one chosen (the offered one unless an answer says).
    std::vector<std::pair<QStringList, int>> saveFormatsOffered;
    std::deque<int> saveFormatAnswers;
    std::optional<QString> GetSaveFileNameAs(QWidget* owner, const QStringList& choices, const QString& name,
                                             int& chosen) override {
        saveFormatsOffered.emplace_back(choices, chosen);
        if (!saveFormatAnswers.empty()) {
            chosen = saveFormatAnswers.front();
            saveFormatAnswers.pop_front();
        }
        return GetSaveFileName(owner, choices.value(chosen), name);
    }
    Answer AskYesNoCancel(QWidget*, const QString& text, const QString& title) override {
        prompts.push_back({text, title});
        if (promptAnswers.empty()) return Answer::Cancel;
        const Answer a = promptAnswers.front();
        promptAnswers.pop_front();
        return a;
    }
    bool AskYesNo(QWidget*, const QString& text, const QString& title) override {
        questions.push_back({text, title});
        if (yesNoAnswers.empty()) return false;
        const bool a = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return a;
    }
    void ShowMessage(QWidget*, const QString& text, const QString& title) override {
        messages.push_back({text, title});
        // The busy pointer never stands over a message.
        pointerBusyAtMessage |= QApplication::overrideCursor() != nullptr;
    }
    // The recovery prompt: its texts, whether Recover was offered; answered from a queue (empty:
    // Later).
    std::deque<Recovery> recoveryAnswers;
    std::vector<std::pair<QString, bool>> recoveryPrompts;
    Recovery AskRecovery(QWidget*, const QString& text, bool canRecover) override {
        recoveryPrompts.emplace_back(text, canRecover);
        if (recoveryAnswers.empty()) return Recovery::Later;
        const Recovery a = recoveryAnswers.front();
        recoveryAnswers.pop_front();
        return a;
    }
    bool OpenDocument(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }

    // The tools' dialogs: the requests they were given, answered from queues (empty: cancel).
    std::vector<LevelRequest> levelRequests;
    std::vector<TimeRequest> timeRequests;
    std::deque<std::optional<double>> levelAnswers;
    std::deque<std::optional<QString>> timeAnswers;
    std::vector<QString> statistics;
    std::optional<double> AskLevel(QWidget*, const LevelRequest& request) override {
        levelRequests.push_back(request);
        return TakeAny(levelAnswers);
    }
    std::deque<std::optional<NewFormat>> newAnswers;
    std::vector<std::pair<NewFormat, QString>> newRequests;
    std::optional<NewFormat> AskNewFormat(QWidget*, const NewFormat& initial, const QString& length) override {
        newRequests.emplace_back(initial, length);
        return TakeAny(newAnswers);
    }
    // Preferences: what was offered each time, answered from a queue (empty: cancel).
    std::deque<std::optional<Preferences>> preferencesAnswers;
    std::vector<std::pair<Preferences, std::vector<InputChoice>>> preferencesRequests;
    std::optional<Preferences> AskPreferences(QWidget*, const Preferences& current,
                                              const std::vector<InputChoice>& inputs) override {
        preferencesRequests.emplace_back(current, inputs);
        return TakeAny(preferencesAnswers);
    }
    std::optional<QString> AskTime(QWidget*, const TimeRequest& request) override {
        timeRequests.push_back(request);
        return TakeAny(timeAnswers);
    }
    void ShowStatistics(QWidget*, const QString& text) override { statistics.push_back(text); }
    // The range dialog: each answer is checked as the dialog checks it; a refused one is recorded
    // in rangeRefusals and the next answer is tried, as a user would type again.
    std::vector<RangeRequest> rangeRequests;
    std::deque<std::optional<std::pair<QString, QString>>> rangeAnswers;
    std::vector<QString> rangeRefusals;
    std::optional<std::pair<QString, QString>> AskRange(QWidget*, const RangeRequest& request) override {
        rangeRequests.push_back(request);
        while (!rangeAnswers.empty()) {
            auto a = rangeAnswers.front();
            rangeAnswers.pop_front();
            if (!a) return a;
            const QString why = request.check ? request.check(a->first, a->second) : QString();
            if (why.isEmpty()) return a;
            rangeRefusals.push_back(why);
        }
        return std::nullopt;
    }

    std::vector<QString> filters;
    bool pointerBusyAtMessage = false;

private:
    template <class T>
    static std::optional<T> TakeAny(std::deque<std::optional<T>>& q) {
        if (q.empty()) return std::nullopt;
        std::optional<T> a = q.front();
        q.pop_front();
        return a;
    }
    static std::optional<QString> Take(std::deque<std::optional<QString>>& q) {
        std::optional<QString> a;
        if (!q.empty()) {
            if (q.front()) a = *q.front();
            q.pop_front();
        }
        return a;
    }
};

// Plays nothing; a test moves the frames heard on and ends the sound.
class FakePlayer final : public SoundPlayer {
public:
    std::vector<PlaySound> played;
    int stops = 0;
    bool playing = false;
    int64_t heard = 0;
    void Play(PlaySound sound) override {
        played.push_back(std::move(sound));
        playing = true;
        heard = 0;
    }
    void Stop() override {
        ++stops;
        playing = false;
    }
    bool IsPlaying() const override { return playing; }
    int64_t FramesHeard() const override { return heard; }
    // The sound ends by itself, or fails with `failure`.
    void Finish(const std::string& failure = {}) {
        playing = false;
        if (onFinished) onFinished(failure.empty() ? Text() : Text::Plain(failure));
    }
};

}  // namespace sonvira::test
