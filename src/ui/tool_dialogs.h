// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of the level and cleanup tools: a level in dB (with a live note, such as how many
// samples a gain would clamp), a typed time, and the statistics with a Copy button. Each is a
// plain widget that a test can fill in and read without running it modally; the services run
// them with exec().

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "editor/document.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QPushButton;

namespace sonvira {

struct LevelRequest {
    QString title, label;
    double minimum = 0, maximum = 0, value = 0;  // dB, in steps of 0.1
    // The note under the field for a level; empty for none.
    std::function<QString(double)> note;
};

class LevelDialog final : public QDialog {
    Q_OBJECT
public:
    LevelDialog(const LevelRequest& request, QWidget* parent = nullptr);
    QDoubleSpinBox* Field() const { return m_field; }
    QLabel* Note() const { return m_note; }
    double Value() const;

private:
    void UpdateNote();
    std::function<QString(double)> m_noteOf;
    QDoubleSpinBox* m_field = nullptr;  // children, owned by the dialog
    QLabel* m_note = nullptr;
};

struct TimeRequest {
    QString title, label, value;
    // Why a text cannot be taken, empty when it can. The dialog stays open on a refusal.
    std::function<QString(const QString&)> check;
};

class TimeDialog final : public QDialog {
    Q_OBJECT
public:
    TimeDialog(const TimeRequest& request, QWidget* parent = nullptr);
    QLineEdit* Field() const { return m_field; }
    QLabel* Problem() const { return m_problem; }
    // Accepts when the text passes the check; otherwise shows why and stays.
    void accept() override;

private:
    std::function<QString(const QString&)> m_check;
    QLineEdit* m_field = nullptr;
    QLabel* m_problem = nullptr;
};

// File > New: rate, channels, bits and a length of silence, offered as `initial` (its frames
// as the length text `length`).
class NewFileDialog final : public QDialog {
    Q_OBJECT
public:
    NewFileDialog(const NewFormat& initial, const QString& length, QWidget* parent = nullptr);
    QComboBox* Rate() const { return m_rate; }
    QComboBox* Channels() const { return m_channels; }
    QComboBox* Bits() const { return m_bits; }
    QLineEdit* Length() const { return m_length; }
    QLabel* Problem() const { return m_problem; }
    // The chosen format; set once the dialog accepted.
    const std::optional<NewFormat>& Format() const { return m_format; }
    // Accepts when the length can be read; otherwise shows why and stays.
    void accept() override;

private:
    QComboBox* m_rate = nullptr;
    QComboBox* m_channels = nullptr;
    QComboBox* m_bits = nullptr;
    QLineEdit* m_length = nullptr;
    QLabel* m_problem = nullptr;
    std::optional<NewFormat> m_format;
};

struct RangeRequest {
    QString title, start, end;
    // Why the two texts cannot be taken, empty when they can; the dialog stays open on a refusal.
    std::function<QString(const QString&, const QString&)> check;
    // The length of an accepted pair, shown under the fields as they are typed.
    std::function<QString(const QString&, const QString&)> length;
};

class RangeDialog final : public QDialog {
    Q_OBJECT
public:
    RangeDialog(const RangeRequest& request, QWidget* parent = nullptr);
    QLineEdit* Start() const { return m_start; }
    QLineEdit* End() const { return m_end; }
    QLabel* Length() const { return m_length; }
    QLabel* Problem() const { return m_problem; }
    void accept() override;

private:
    void Update();
    RangeRequest m_request;
    QLineEdit* m_start = nullptr;  // children, owned by the dialog
    QLineEdit* m_end = nullptr;
    QLabel* m_length = nullptr;
    QLabel* m_problem = nullptr;
};

// The statistics as a table: the first line of `text` as its heading, then its tab-separated
// rows (the channels' names, then a figure a row). Copy copies the text as it came.
class StatisticsDialog final : public QDialog {
    Q_OBJECT
public:
    StatisticsDialog(const QString& text, QWidget* parent = nullptr);
    QPushButton* CopyButton() const { return m_copy; }
    QTableWidget* Table() const { return m_table; }
    QLabel* Heading() const { return m_heading; }

private:
    QLabel* m_heading = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_copy = nullptr;
};

// The settings of Edit > Preferences...: the sound input that records (empty: the system's
// default), chosen from the inputs the system lists.
struct Preferences {
    QByteArray inputDevice;
    bool operator==(const Preferences&) const = default;
};
struct InputChoice {
    QByteArray id;
    QString name;
};

class PreferencesDialog final : public QDialog {
    Q_OBJECT
public:
    PreferencesDialog(const Preferences& current, const std::vector<InputChoice>& inputs, QWidget* parent = nullptr);
    QComboBox* Input() const { return m_input; }
    Preferences Chosen() const;

private:
    QComboBox* m_input = nullptr;
};

}  // namespace sonvira
