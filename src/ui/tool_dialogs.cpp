// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tool_dialogs.h"

#include <algorithm>
#include <cmath>
#include <string>


#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/translations.h"

namespace sonvira {

namespace {

// The dialog owns the returned box. The connection to QDialog::accept is still a virtual call, so
// Ok runs a subclass's accept() with its check.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Shows why the dialog stays open, every line of it: a wrapped text is taller than the dialog
// laid it out for, so the dialog grows to the height its layout needs at its width rather than
// squeezing the text and the fields.
void ShowProblem(QDialog* dialog, QLabel* problem, const QString& why) {
    problem->setText(why);
    QLayout* layout = dialog->layout();
    layout->invalidate();
    layout->activate();
    const int width = dialog->width();
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    dialog->setMinimumHeight(std::max(layout->totalMinimumSize().height(), needed));
    if (dialog->height() < needed) dialog->resize(width, needed);
}

}  // namespace

LevelDialog::LevelDialog(const LevelRequest& request, QWidget* parent)
    : QDialog(parent), m_noteOf(request.note) {
    setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(request.label, this);
    m_field = new QDoubleSpinBox(this);
    m_field->setObjectName(QStringLiteral("level"));
    // Decimals come first, as the spin box rounds its range and value to them. The range must
    // precede the value too: the default range of 0 to 99.99 would clamp a value of -3.0 to 0.
    m_field->setDecimals(1);
    m_field->setSingleStep(0.1);
    m_field->setRange(request.minimum, request.maximum);
    m_field->setSuffix(QStringLiteral(" dB"));
    m_field->setValue(request.value);
    label->setBuddy(m_field);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    // The field is named by its label.
    m_field->setAccessibleDescription(tr("The level in decibels, in steps of 0.1 dB"));
    m_note->setAccessibleName(tr("Note"));
    m_note->setAccessibleDescription(tr("What the level would do to the selection"));
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(m_note);
    layout->addWidget(OkCancel(this));
    // Connected after the value is set, so the first note comes from the direct call below and
    // later ones from changes of the field.
    connect(m_field, &QDoubleSpinBox::valueChanged, this, [this] { UpdateNote(); });
    UpdateNote();
}

double LevelDialog::Value() const { return m_field->value(); }

void LevelDialog::UpdateNote() {
    m_note->setVisible(static_cast<bool>(m_noteOf));
    // Calling an empty std::function would throw, so a dialog without a note skips this and keeps
    // the label hidden.
    if (m_noteOf) m_note->setText(m_noteOf(Value()));
}

TimeDialog::TimeDialog(const TimeRequest& request, QWidget* parent) : QDialog(parent), m_check(request.check) {
    setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(request.label, this);
    m_field = new QLineEdit(request.value, this);
    m_field->setObjectName(QStringLiteral("time"));
    label->setBuddy(m_field);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    m_field->setAccessibleDescription(tr("A time as h:m:s.mmm, m:s or s"));
    m_problem->setAccessibleName(tr("Problem"));
    m_problem->setAccessibleDescription(tr("Why the time cannot be used"));
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(m_problem);
    layout->addWidget(OkCancel(this));
    // textEdited fires for typing but not for setText(), so a text set from code leaves an earlier
    // reason on show.
    connect(m_field, &QLineEdit::textEdited, m_problem, &QLabel::clear);
}

void TimeDialog::accept() {
    const QString why = m_check ? m_check(m_field->text()) : QString();
    if (!why.isEmpty()) {
        ShowProblem(this, m_problem, why);
        m_field->setFocus();
        return;
    }
    QDialog::accept();
}

NewFileDialog::NewFileDialog(const NewFormat& initial, const QString& length, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("New File"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_rate = new QComboBox(this);
    m_rate->setObjectName(QStringLiteral("rate"));
    for (int32_t r : kNewRates) m_rate->addItem(tr("%1 Hz").arg(r), r);
    m_rate->setCurrentIndex(std::max(0, m_rate->findData(initial.rate)));
    m_channels = new QComboBox(this);
    m_channels->setObjectName(QStringLiteral("channels"));
    m_channels->addItem(tr("Mono"), 1);
    m_channels->addItem(tr("Stereo"), 2);
    m_channels->setCurrentIndex(initial.channels == 1 ? 0 : 1);
    m_bits = new QComboBox(this);
    m_bits->setObjectName(QStringLiteral("bits"));
    // Each item's data is the word ParseNewFormat takes.
    m_bits->addItem(tr("16 bits"), QStringLiteral("16"));
    m_bits->addItem(tr("8 bits"), QStringLiteral("8"));
    m_bits->addItem(tr("24 bits"), QStringLiteral("24"));
    m_bits->addItem(tr("32 bits (float)"), QStringLiteral("float32"));
    const QString initialWord = initial.isFloat ? QStringLiteral("float32") : QString::number(initial.bits);
    m_bits->setCurrentIndex(std::max(0, m_bits->findData(initialWord)));
    m_length = new QLineEdit(length, this);
    m_length->setObjectName(QStringLiteral("length"));
    form->addRow(tr("Sample &rate:"), m_rate);
    form->addRow(tr("&Channels:"), m_channels);
    form->addRow(tr("&Bits per sample:"), m_bits);
    form->addRow(tr("&Length of silence (h:m:s.mmm):"), m_length);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(OkCancel(this));
    connect(m_length, &QLineEdit::textEdited, m_problem, &QLabel::clear);
}

void NewFileDialog::accept() {
    const ParsedNewFormat parsed =
        ParseNewFormat(std::to_string(m_rate->currentData().toInt()), std::to_string(m_channels->currentData().toInt()),
                       m_bits->currentData().toString().toStdString(), m_length->text().toStdString());
    if (!parsed.format) {
        ShowProblem(this, m_problem, CoreText(parsed.error));
        m_length->setFocus();
        return;
    }
    m_format = parsed.format;
    QDialog::accept();
}

RangeDialog::RangeDialog(const RangeRequest& request, QWidget* parent) : QDialog(parent), m_request(request) {
    setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_start = new QLineEdit(request.start, this);
    m_start->setObjectName(QStringLiteral("start"));
    m_end = new QLineEdit(request.end, this);
    m_end->setObjectName(QStringLiteral("end"));
    for (QLineEdit* field : {m_start, m_end})
        field->setAccessibleDescription(tr("A frame number, or a time as h:m:s.mmm, m:s or s.mmm"));
    form->addRow(tr("&Start:"), m_start);
    form->addRow(tr("&End:"), m_end);
    m_length = new QLabel(this);
    m_length->setObjectName(QStringLiteral("length"));
    m_length->setAccessibleName(tr("Length"));
    m_length->setAccessibleDescription(tr("The length of the range typed"));
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    m_problem->setAccessibleName(tr("Problem"));
    m_problem->setAccessibleDescription(tr("Why the range cannot be used"));
    layout->addWidget(new QLabel(tr("Frame numbers or times (h:m:s.mmm)"), this));
    layout->addLayout(form);
    layout->addWidget(m_length);
    layout->addWidget(m_problem);
    layout->addWidget(OkCancel(this));
    for (QLineEdit* field : {m_start, m_end}) connect(field, &QLineEdit::textEdited, this, [this] { Update(); });
    Update();
}

// Runs once at the start and then on each edit. A failed check only blanks the length here; its
// reason waits for accept(), so half-typed input is not reported as a problem. The length function
// is called only for a pair that passed the check.
void RangeDialog::Update() {
    m_problem->clear();
    const bool ok = !m_request.check || m_request.check(m_start->text(), m_end->text()).isEmpty();
    m_length->setText(ok && m_request.length ? m_request.length(m_start->text(), m_end->text()) : QString());
}

void RangeDialog::accept() {
    const QString why = m_request.check ? m_request.check(m_start->text(), m_end->text()) : QString();
    if (!why.isEmpty()) {
        ShowProblem(this, m_problem, why);
        return;
    }
    QDialog::accept();
}

StatisticsDialog::StatisticsDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Statistics"));
    auto* layout = new QVBoxLayout(this);
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    m_heading = new QLabel(lines.isEmpty() ? QString() : lines.takeFirst(), this);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("statistics"));
    m_table->setAccessibleName(tr("Statistics"));
    m_table->setAccessibleDescription(tr("The figures of each channel, one row each"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    if (!lines.isEmpty()) {
        // The first row names the columns: "Channel", then the channels.
        QStringList columns = lines.takeFirst().split(QLatin1Char('\t'));
        m_table->setColumnCount(static_cast<int>(columns.size()) - 1);
        columns.removeFirst();
        m_table->setHorizontalHeaderLabels(columns);
        m_table->setRowCount(static_cast<int>(lines.size()));
        QStringList captions;
        for (int row = 0; row < lines.size(); ++row) {
            QStringList cells = lines[row].split(QLatin1Char('\t'));
            captions << cells.takeFirst();
            for (int column = 0; column < cells.size() && column < m_table->columnCount(); ++column) {
                auto* item = new QTableWidgetItem(cells[column]);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_table->setItem(row, column, item);
            }
        }
        m_table->setVerticalHeaderLabels(captions);
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_heading->setBuddy(m_table);
    m_table->setMinimumSize(520, 220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    m_copy->setObjectName(QStringLiteral("copy"));
    connect(m_copy, &QPushButton::clicked, this, [text] { QGuiApplication::clipboard()->setText(text); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_heading);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
}

PreferencesDialog::PreferencesDialog(const Preferences& current, const std::vector<InputChoice>& inputs,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Preferences"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_input = new QComboBox(this);
    m_input->setObjectName(QStringLiteral("input"));
    // The system default is the entry with empty data, which Chosen() hands back as an empty id.
    m_input->addItem(tr("System default"), QByteArray());
    for (const InputChoice& c : inputs) m_input->addItem(c.name, c.id);
    // A chosen input that is not connected now stays chosen until another is picked.
    if (!current.inputDevice.isEmpty() && m_input->findData(current.inputDevice) < 0)
        m_input->addItem(tr("%1 (not connected)").arg(QString::fromUtf8(current.inputDevice)), current.inputDevice);
    // A device that was not listed has just been added above, so it is found here; row 0, the
    // system default, is the fallback.
    m_input->setCurrentIndex(std::max(0, m_input->findData(current.inputDevice)));
    form->addRow(tr("Recording &input:"), m_input);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

Preferences PreferencesDialog::Chosen() const { return {m_input->currentData().toByteArray()}; }

}  // namespace sonvira
