// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/marker_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "editor/marker_edits.h"
#include "editor/time_text.h"
#include "ui/translations.h"

namespace sonvira {

MarkerDialog::MarkerDialog(EditorState& state, std::function<void()> changed, QWidget* parent)
    : QDialog(parent), m_state(state), m_changed(std::move(changed)), m_table(new QTableWidget(this)) {
    setWindowTitle(tr("Markers"));
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({tr("Position"), tr("Frame"), tr("Name")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAccessibleName(tr("Markers"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* remove = buttons->addButton(tr("&Delete"), QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(520, 320);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto guarded = [this](const std::function<void()>& change) {
        try {
            change();
        } catch (const Error& e) {
            QMessageBox::warning(this, QStringLiteral("Sonvira"), CoreText(e));
        } catch (const std::exception& e) {
            QMessageBox::warning(this, QStringLiteral("Sonvira"), CoreText(e.what()));
        }
        m_changed();
        Fill();
    };
    connect(remove, &QPushButton::clicked, this, [this, guarded] {
        const int row = m_table->currentRow();
        if (row >= 0) guarded([&] { DeleteMarker(m_state, static_cast<size_t>(row)); });
    });
    connect(m_table, &QTableWidget::itemChanged, this, [this, guarded](QTableWidgetItem* item) {
        if (m_filling || item->column() != 2) return;
        const std::string name = item->text().toStdString();
        const auto row = static_cast<size_t>(item->row());
        guarded([&] { RenameMarker(m_state, row, name); });
    });
    Fill();
}

void MarkerDialog::Fill() {
    m_filling = true;
    const auto& points = m_state.wave.Markers().points;
    m_table->setRowCount(static_cast<int>(points.size()));
    // At least 1, so a rate of zero cannot divide. At 8000 samples per second, frame 12000 stands
    // at 1.5 seconds.
    const double rate = std::max(m_state.wave.SamplesPerSecond(), 1);
    for (size_t i = 0; i < points.size(); ++i) {
        const int row = static_cast<int>(i);
        auto* at = new QTableWidgetItem(QString::fromStdString(FormatTimeText(static_cast<double>(points[i].frame) / rate)));
        auto* frame = new QTableWidgetItem(QString::number(points[i].frame));
        for (auto* fixed : {at, frame}) fixed->setFlags(fixed->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(row, 0, at);
        m_table->setItem(row, 1, frame);
        // The table owns its items and deletes the one that was in the cell before.
        m_table->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(points[i].name)));
    }
    m_filling = false;
}

}  // namespace sonvira
