// SPDX-License-Identifier: GPL-3.0-or-later
// Moving about the file in the window: zoom and scroll of the waveform view, the pointer in a
// zoomed view and the playback cursor that keeps itself in sight. Offscreen; dialogs by a fake.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <memory>

#include "support/wav_bytes.h"
#include "ui/fakes.h"
#include "ui/frm_main.h"
#include "ui/paths.h"
#include "ui/tool_dialogs.h"
#include "ui/wave_view.h"
#include "ui/window_fixture.h"
#include "views/views.h"

using namespace sonvira;
using test::FakePlayer;
using test::FakeServices;

namespace {

// A sine of period 100 samples, so that every stretch of the file has the same peak.
std::vector<int16_t> Sine(int n, double amplitude = 8000) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(i * 2 * M_PI / 100)));
    return v;
}

int LitColumns(const QImage& image) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
                ++n;
                break;
            }
    return n;
}

// The rows between the highest and the lowest lit pixel.
int LitHeight(const QImage& image) {
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 1; x < image.width(); ++x)  // column 0 holds the line from the view's corner
            if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom - top;
}

}  // namespace

class TstNavigate : public QObject, test::WindowFixture {
    Q_OBJECT

private:
    static constexpr float kW = 10455;

    void Open(const test::Bytes& bytes) {
        test::WriteBytes(m_dir->File("a.wav"), bytes);
        QVERIFY(W().OpenPath(QString::fromStdString(m_dir->File("a.wav"))));
    }
    void Trigger(const char* name) {
        QAction* item = W().MenuItem(name);
        QVERIFY2(item && item->isEnabled(), name);
        item->trigger();
    }
    QString LabelText(const char* name) { return W().Label(name)->text(); }

private slots:
    void init() { StartWindow(); }
    void cleanup() { StopWindow(); }

    // The View menu's items and keys, with the range, the scroll bar and the time labels after
    // each; Fit Whole File gives back exactly the picture of the whole file.
    void zoomCommandsAndScrollBar() {
        for (const char* name : {"mnuZoomIn", "mnuZoomOut", "mnuZoomSelection", "mnuFitWhole"})
            QVERIFY(!W().MenuItem(name)->isEnabled());
        Open(test::Wav16(Sine(100000)));
        const QImage whole = W().PicWave()->Image().copy();
        QVERIFY(!W().WaveScrollBar()->isVisibleTo(&W()));

        Trigger("mnuZoomIn");
        QCOMPARE(W().Shown(), (VisibleRange{25001, 50000}));
        QVERIFY(W().WaveScrollBar()->isVisibleTo(&W()));
        QCOMPARE(W().WaveScrollBar()->value(), 25001);
        QCOMPARE(W().WaveScrollBar()->maximum(), 50001);
        QCOMPARE(W().WaveScrollBar()->pageStep(), 50000);
        QCOMPARE(LabelText("lblStart"), QStringLiteral("0:0:0.567"));
        QCOMPARE(LabelText("lblEnd"), QStringLiteral("0:0:1.701"));
        // The same height as the whole file's: the scale is the whole file's peak.
        QCOMPARE(LitHeight(W().PicWave()->Image()), LitHeight(whole));

        // The scroll bar moves the range; the picture moves with it.
        const QImage before = W().PicWave()->Image().copy();
        W().WaveScrollBar()->setValue(25051);  // half the sine's period: the picture turns over
        QCOMPARE(W().Shown(), (VisibleRange{25051, 50000}));
        QVERIFY(W().PicWave()->Image() != before);

        Trigger("mnuZoomOut");
        QCOMPARE(W().Shown(), VisibleRange{});
        QVERIFY(!W().WaveScrollBar()->isVisibleTo(&W()));
        QCOMPARE(W().PicWave()->Image(), whole);
        QCOMPARE(LabelText("lblStart"), QStringLiteral("0:0:0.000"));

        W().State().lngSelStart = 40001;
        W().State().lngSelEnd = 41000;
        Trigger("mnuZoomSelection");
        QCOMPARE(W().Shown(), (VisibleRange{39951, 1100}));
        Trigger("mnuFitWhole");
        QCOMPARE(W().Shown(), VisibleRange{});

        // The keys, through the window's shortcuts.
        W().show();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        QTest::keyClick(&W(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(W().Shown().count, 50000);
        QTest::keyClick(&W(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(W().Shown().count, 25000);
        QTest::keyClick(&W(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(W().Shown().count, 50000);
        QTest::keyClick(&W(), Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(W().Shown(), VisibleRange{});
        QTest::keyClick(&W(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(W().Shown(), (VisibleRange{39951, 1100}));
        QTest::keyClick(&W(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(W().Shown(), VisibleRange{});

        // Full Scale: the picture is scaled to 32767 instead of the peak (8000), a quarter as high.
        QVERIFY(!W().MenuItem("mnuFullScale")->isChecked());
        const int peakHeight = LitHeight(W().PicWave()->Image());
        Trigger("mnuFullScale");
        QVERIFY(W().MenuItem("mnuFullScale")->isChecked());
        QVERIFY2(std::abs(LitHeight(W().PicWave()->Image()) * 4 - peakHeight) < 12,
                 qPrintable(QString::number(LitHeight(W().PicWave()->Image()))));
        Trigger("mnuFullScale");
        QCOMPARE(LitHeight(W().PicWave()->Image()), peakHeight);

        // An edit that shortens the file keeps the range inside it; a new file shows whole.
        W().Show({90001, 10000});
        W().State().lngSelStart = 1;
        W().State().lngSelEnd = 50000;
        W().EnableSelectionCommands();
        Trigger("mnuDelete");
        QCOMPARE(W().Shown(), (VisibleRange{40001, 10000}));
        Open(test::Wav16(Sine(3000)));
        QCOMPARE(W().Shown(), VisibleRange{});
        QVERIFY(!W().WaveScrollBar()->isVisibleTo(&W()));
    }

    // Ctrl+wheel zooms around the pointer, the wheel alone scrolls a tenth of the view a notch.
    void wheelZoomsAroundThePointerAndScrolls() {
        Open(test::Wav16(Sine(100000)));
        W().PicWaveWheel(1, kW / 4, false);  // whole file: nothing to scroll
        QCOMPARE(W().Shown(), VisibleRange{});
        W().PicWaveWheel(1, kW / 4, true);
        QCOMPARE(W().Shown(), (VisibleRange{12501, 50000}));  // sample 25000 stays a quarter in
        W().PicWaveWheel(-1, kW / 4, false);
        QCOMPARE(W().Shown(), (VisibleRange{17501, 50000}));
        W().PicWaveWheel(2, kW / 4, false);
        QCOMPARE(W().Shown(), (VisibleRange{7501, 50000}));
        W().PicWaveWheel(-1, kW / 4, true);
        QCOMPARE(W().Shown(), VisibleRange{});
        // Through the view's own wheel events.
        QWheelEvent wheel(QPointF(100, 50), W().PicWave()->mapToGlobal(QPointF(100, 50)), {}, QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(W().PicWave(), &wheel);
        QCOMPARE(W().Shown().count, 50000);
    }

    // Zoomed, a drag selects the samples under the pointer; at 16 pixels a sample the samples
    // are points joined by lines across the whole view.
    void pointerInAZoomedView() {
        Open(test::Wav16(Sine(100000)));
        W().Show({1001, 697});
        W().PicWaveMouseDown(MouseButton::Left, 15);
        W().PicWaveMouseUp(MouseButton::Left, 7500);
        QCOMPARE(W().State().lngSelStart, 1001);
        QCOMPARE(W().State().lngSelEnd, 1500);
        QVERIFY(W().MenuItem("mnuCut")->isEnabled());
        // The selection's blue lies under the dragged stretch only.
        const QImage image = W().PicWave()->Image();
        QCOMPARE(image.pixel(200, 0) & 0xFFFFFF, 0u);
        int blue = 0, green = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QRgb c = image.pixel(x, y) & 0xFFFFFF;
                if (c == 0x0000FF) blue = std::max(blue, x);
                if (c == 0x00FF00 && x > 10) green = green ? std::min(green, x) : x;
            }
        QVERIFY2(std::abs(blue - 500) <= 2, qPrintable(QString::number(blue)));
        QVERIFY2(std::abs(green - 500) <= 2, qPrintable(QString::number(green)));

        W().Show({50001, 1});
        QCOMPARE(W().Shown(), (VisibleRange{50001, 697 / kMaxPixelsPerSample}));
        QVERIFY(LitColumns(W().PicWave()->Image()) > 680);
        W().PicWaveMouseDown(MouseButton::Left, kW / 2);
        W().PicWaveMouseUp(MouseButton::Left, kW);
        QCOMPARE(W().State().lngSelStart, 50022);
        QCOMPARE(W().State().lngSelEnd, 50043);
    }

    // Zoomed, the playback cursor pages the view on to the sample heard.
    void playbackCursorKeepsItselfInView() {
        Open(test::Wav16(Sine(100000)));
        W().PicWaveMouseDown(MouseButton::Left, 0);
        W().PicWaveMouseUp(MouseButton::Left, kW);
        W().Show({1, 1000});
        Trigger("mnuPlaySelection");
        QVERIFY(m_player->playing);
        m_player->heard = 500;  // sample 501 of 1000 across 697 pixels
        QTRY_COMPARE(W().PicWave()->CursorColumn(), std::optional<int>(349));
        QCOMPARE(W().Shown().first, 1);
        m_player->heard = 1700;
        QTRY_COMPARE(W().Shown().first, 1701);
        QTRY_COMPARE(W().PicWave()->CursorColumn(), std::optional<int>(0));
        W().Show({90001, 1000});  // scrolled away while playing: back to the sound
        QTRY_COMPARE(W().Shown().first, 1701);
        m_player->Finish();
    }

    // Every key of the keyboard selection through the window's shortcuts, with the selection
    // and the selection commands after each, exactly as after a mouse release.
    void keyboardSelection() {
        for (const char* name : {"mnuSelectAll", "mnuSelectRange", "keyExtendLeft", "keyMoveRight"})
            QVERIFY(!W().MenuItem(name)->isEnabled());
        Open(test::Wav16(Sine(69700)));  // 100 samples a pixel
        W().show();
        QVERIFY(QTest::qWaitForWindowActive(&W()));
        auto sel = [this] { return std::pair(W().State().lngSelStart, W().State().lngSelEnd); };
        auto on = [this] { return W().MenuItem("mnuCut")->isEnabled(); };
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            std::pair<int32_t, int32_t> after;
        } const steps[] = {
            {Qt::Key_A, Qt::ControlModifier, {1, 69700}},
            {Qt::Key_Left, Qt::ShiftModifier, {1, 69600}},
            {Qt::Key_Left, Qt::ShiftModifier, {1, 69500}},
            {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {1, 69499}},
            {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, {1, 69500}},
            {Qt::Key_Right, Qt::NoModifier, {69600, 69600}},  // one sample, a pixel on from the end
            {Qt::Key_Left, Qt::NoModifier, {69500, 69500}},
            {Qt::Key_Right, Qt::ShiftModifier, {69500, 69600}},
            {Qt::Key_Home, Qt::ShiftModifier, {1, 69500}},  // the end went past the start
            {Qt::Key_Right, Qt::ShiftModifier, {101, 69500}},
            {Qt::Key_End, Qt::ShiftModifier, {69500, 69700}},
        };
        for (const Step& st : steps) {
            QTest::keyClick(&W(), st.key, st.mods);
            QCOMPARE(sel(), st.after);
            QCOMPARE(on(), st.after.second - st.after.first >= 2);
            QVERIFY(W().MenuItem("mnuPlaySelection")->isEnabled());  // a click plays to the end
        }
        // Zoomed in, a pixel's worth is smaller, and the moved edge stays in sight.
        W().Show({1001, 697});
        QTest::keyClick(&W(), Qt::Key_Right, Qt::NoModifier);
        QCOMPARE(sel(), std::pair(69701 - 1, 69700));
        QVERIFY(W().Shown().first + W().Shown().count > 69699);
        QTest::keyClick(&W(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(sel(), std::pair(69699, 69700));
        QCOMPARE(LabelText("lblSelEnd"), QStringLiteral("0:0:1.58"));

        // Stereo: frames, never half of one.
        Open(test::Wav16(Sine(2 * 6970), 2));
        QTest::keyClick(&W(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&W(), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(sel(), std::pair(1, 2 * 6970 - 20));
        QTest::keyClick(&W(), Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(sel(), std::pair(1, 2 * 6970 - 22));
        QTest::keyClick(&W(), Qt::Key_Right, Qt::NoModifier);
        QCOMPARE(sel(), std::pair(2 * 6970 - 3, 2 * 6970 - 2));  // a pixel (10 frames) on from the end
    }

    // Ctrl+G: the dialog refuses a bad range with its reason and takes frame numbers or times.
    void selectRange() {
        Open(test::Wav16(Sine(100000)));
        m_services->rangeAnswers = {std::pair(QStringLiteral("5"), QStringLiteral("4")),
                                    std::pair(QStringLiteral("0:0:1"), QStringLiteral("0:0:1.5"))};
        Trigger("mnuSelectRange");
        QCOMPARE(m_services->rangeRequests.back().start, QStringLiteral("1"));
        QCOMPARE(m_services->rangeRefusals, std::vector<QString>{QStringLiteral("the end comes before the start")});
        QCOMPARE(std::pair(W().State().lngSelStart, W().State().lngSelEnd), std::pair(44101, 66150));
        QVERIFY(W().MenuItem("mnuCut")->isEnabled());
        // Cancelled: nothing changes.
        m_services->rangeAnswers = {std::nullopt};
        Trigger("mnuSelectRange");
        QCOMPARE(std::pair(W().State().lngSelStart, W().State().lngSelEnd), std::pair(44101, 66150));

        // The dialog itself: the length as typed, the reason on a refusal, and it stays open.
        RangeDialog dialog(m_services->rangeRequests.back());
        QCOMPARE(dialog.Start()->text(), QStringLiteral("44101"));
        QCOMPARE(dialog.Length()->text(), QStringLiteral("Length: 22050 frames (0:00:00.500)"));
        dialog.End()->setText(QStringLiteral("0:0:9"));
        emit dialog.End()->textEdited(dialog.End()->text());
        QCOMPARE(dialog.Length()->text(), QString());
        dialog.accept();
        QVERIFY(dialog.Problem()->text().startsWith(QStringLiteral("the end lies past the end of the file")));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.End()->setText(QStringLiteral("44200"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // In stereo the dialog counts frames both ways: frames 2..3 are samples 3..6.
        Open(test::Wav16(Sine(200), 2));
        m_services->rangeAnswers = {std::pair(QStringLiteral("2"), QStringLiteral("3"))};
        Trigger("mnuSelectRange");
        QCOMPARE(std::pair(W().State().lngSelStart, W().State().lngSelEnd), std::pair(3, 6));
        m_services->rangeAnswers = {std::nullopt};
        Trigger("mnuSelectRange");
        QCOMPARE(std::pair(m_services->rangeRequests.back().start, m_services->rangeRequests.back().end),
                 std::pair(QStringLiteral("2"), QStringLiteral("3")));
        QCOMPARE(RangeDialog(m_services->rangeRequests.back()).Length()->text(),
                 QStringLiteral("Length: 2 frames (0:00:00.000)"));
    }

    // Select Range and the keys bring the new selection into a zoomed view: whole when it fits,
    // else from its start (Select Range) or at the edge the keys move.
    void selectionComesIntoView() {
        Open(test::Wav16(Sine(100000)));
        struct Case {
            VisibleRange before;
            const char *start, *end;
            VisibleRange after;
        } const cases[] = {
            {{80001, 10000}, "20001", "25000", {20001, 10000}},  // left of the view: all of it
            {{1, 10000}, "50001", "52000", {42001, 10000}},      // right of it: its end at the right edge
            {{80001, 10000}, "30001", "60000", {30001, 10000}},  // longer than the view: its start
            {{20001, 10000}, "22001", "23000", {20001, 10000}},  // already in sight: the view stays
        };
        for (const Case& c : cases) {
            W().Show(c.before);
            m_services->rangeAnswers = {std::pair(QString::fromLatin1(c.start), QString::fromLatin1(c.end))};
            Trigger("mnuSelectRange");
            QCOMPARE(W().Shown(), c.after);
        }
        // Shift+End from inside the view: the selection no longer fits, the moving end is shown.
        W().Show({20001, 10000});
        Trigger("keyExtendEnd");
        QCOMPARE(std::pair(W().State().lngSelStart, W().State().lngSelEnd), std::pair(22001, 100000));
        QCOMPARE(W().Shown(), (VisibleRange{90001, 10000}));
    }

    // While the left button is held the selection is drawn as the release will leave it, with
    // its labels; the commands wait for the release, which leaves exactly what a press and a
    // release alone leave.
    void liveDragDrawing() {
        Open(test::Wav16(Sine(100000)));
        auto sel = [this] { return std::pair(W().State().lngSelStart, W().State().lngSelEnd); };
        auto p = [this](float x) { return W().State().PositionToIndex(x, kW); };
        auto on = [this] { return W().MenuItem("mnuCut")->isEnabled(); };
        W().PicWaveMouseDown(MouseButton::Left, 2000);
        W().PicWaveMouseUp(MouseButton::Left, 6000);
        const auto released = sel();
        const QImage after = W().PicWave()->Image().copy(), afterSel = W().PicSel()->Image().copy();
        const QString endLabel = LabelText("lblSelEnd");
        W().PicWaveMouseDown(MouseButton::Left, 9000);
        W().PicWaveMouseUp(MouseButton::Left, 9000);
        QVERIFY(!on());

        const QImage before = W().PicWave()->Image().copy();
        W().PicWaveMouseDown(MouseButton::Left, 2000);
        QCOMPARE(W().PicWave()->Image(), before);  // a press draws nothing
        W().PicWaveMouseMove(4000, true);
        QCOMPARE(sel(), std::pair(p(2000), p(4000)));
        QVERIFY(W().PicWave()->Image() != before);
        QCOMPARE(LabelText("lblSelEnd"), QString::fromStdString(FormatTime(p(4000) / 44100.0)));
        QVERIFY(!on());
        W().PicWaveMouseMove(6000, true);
        QCOMPARE(W().PicWave()->Image(), after);
        W().PicWaveMouseUp(MouseButton::Left, 6000);
        QCOMPARE(sel(), released);
        QCOMPARE(W().PicWave()->Image(), after);
        QCOMPARE(W().PicSel()->Image(), afterSel);
        QCOMPARE(LabelText("lblSelEnd"), endLabel);
        QVERIFY(on());

        // Back over the press and out of the view's left edge: ordered, from sample 1.
        W().PicWaveMouseDown(MouseButton::Left, 3000);
        W().PicWaveMouseMove(-500, true);
        QCOMPARE(sel(), std::pair(1, p(3000)));
        W().PicWaveMouseUp(MouseButton::Left, -500);
        QCOMPARE(sel(), std::pair(1, p(3000)));

        // The same through the view's own mouse events (15 twips a pixel).
        W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&W()));
        QTest::mousePress(W().PicWave(), Qt::LeftButton, {}, QPoint(300, 50));
        QMouseEvent move(QEvent::MouseMove, QPointF(500, 50), W().PicWave()->mapToGlobal(QPointF(500, 50)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(W().PicWave(), &move);
        QCOMPARE(sel(), std::pair(p(4500), p(7500)));
        QVERIFY(on());  // still the last release's states
        QTest::mouseRelease(W().PicWave(), Qt::LeftButton, {}, QPoint(500, 50));
        QCOMPARE(sel(), std::pair(p(4500), p(7500)));
        QVERIFY(on());
    }

    // Near an edge of the selection the pointer turns into a resize arrow; dragged from there the
    // edge moves and the other holds. A press there without a move is a click, as ever.
    void edgeDrag() {
        Open(test::Wav16(Sine(100000)));
        auto sel = [this] { return std::pair(W().State().lngSelStart, W().State().lngSelEnd); };
        auto p = [this](float x) { return W().State().PositionToIndex(x, kW); };
        auto shape = [this] { return W().PicWave()->cursor().shape(); };
        auto on = [this] { return W().MenuItem("mnuCut")->isEnabled(); };
        W().PicWaveMouseDown(MouseButton::Left, 2000);
        W().PicWaveMouseUp(MouseButton::Left, 6000);
        const int32_t S = p(2000);
        for (auto [x, resize] : {std::pair(6045.f, true), std::pair(6075.f, false), std::pair(4000.f, false),
                                 std::pair(1960.f, true), std::pair(2000.f, true)}) {
            W().PicWaveMouseMove(x, false);
            QCOMPARE(shape(), resize ? Qt::SizeHorCursor : Qt::ArrowCursor);
        }
        // The end, pressed 2 pixels off it, goes on; the start holds.
        W().PicWaveMouseDown(MouseButton::Left, 6030);
        W().PicWaveMouseMove(8000, true);
        QCOMPARE(sel(), std::pair(S, p(8000)));
        QCOMPARE(shape(), Qt::SizeHorCursor);
        W().PicWaveMouseUp(MouseButton::Left, 8000);
        QCOMPARE(sel(), std::pair(S, p(8000)));
        QVERIFY(on());
        // The start, dragged past the end: the end that held becomes the start.
        W().PicWaveMouseDown(MouseButton::Left, 2000);
        W().PicWaveMouseMove(8500, true);
        W().PicWaveMouseUp(MouseButton::Left, 9000);
        QCOMPARE(sel(), std::pair(p(8000), p(9000)));
        // An edge pressed and released where it was: one sample, the commands off.
        W().PicWaveMouseDown(MouseButton::Left, 9000);
        W().PicWaveMouseUp(MouseButton::Left, 9000);
        QCOMPARE(sel(), std::pair(p(9000), p(9000)));
        QVERIFY(!on());
        W().PicWaveMouseMove(9000, false);  // one sample has no edges to drag
        QCOMPARE(shape(), Qt::ArrowCursor);

        // Zoomed, the edges stand where the zoomed view draws them.
        W().Show({40001, 10000});
        W().PicWaveMouseDown(MouseButton::Left, 1000);
        W().PicWaveMouseUp(MouseButton::Left, 5000);
        const auto zoomed = sel();
        W().PicWaveMouseDown(MouseButton::Left, 5000);
        W().PicWaveMouseMove(7000, true);
        W().PicWaveMouseUp(MouseButton::Left, 7000);
        QCOMPARE(sel(), std::pair(zoomed.first, W().State().PositionToIndex(7000, kW, W().Shown())));

        // Held past the right edge of a zoomed view, the view scrolls on and the selection with
        // it; the release maps into the range then shown.
        W().Show({40001, 10000});
        W().PicWaveMouseDown(MouseButton::Left, 500);  // away from the edges
        const int32_t pressed = W().State().lngSelStart;
        W().PicWaveMouseMove(kW + 200, true);
        QTRY_VERIFY(W().Shown().first >= 41001);
        QVERIFY(W().State().lngSelEnd > 50000);
        W().PicWaveMouseUp(MouseButton::Left, kW + 200);
        const VisibleRange stopped = W().Shown();
        QCOMPARE(sel(), std::pair(pressed, W().State().PositionToIndex(kW + 200, kW, stopped)));
        QTest::qWait(3 * frmMain::kDragScrollMs);
        QCOMPARE(W().Shown(), stopped);  // the release stops it
        // Back inside the view it stops; out on the left it goes back.
        W().PicWaveMouseDown(MouseButton::Left, 5000);
        W().PicWaveMouseMove(-100, true);
        QTRY_VERIFY(W().Shown().first < stopped.first);
        W().PicWaveMouseMove(3000, true);
        const VisibleRange inside = W().Shown();
        QTest::qWait(3 * frmMain::kDragScrollMs);
        QCOMPARE(W().Shown(), inside);
        W().PicWaveMouseUp(MouseButton::Left, 3000);
        W().FitWholeFile();

        // Stereo: the dragged edge takes whole frames.
        Open(test::Wav16(Sine(100000), 2));
        W().PicWaveMouseDown(MouseButton::Left, 2000);
        W().PicWaveMouseUp(MouseButton::Left, 6000);
        const int32_t start = W().State().lngSelStart;
        W().PicWaveMouseDown(MouseButton::Left, 6000);
        W().PicWaveMouseMove(7001, true);
        W().PicWaveMouseUp(MouseButton::Left, 7001);
        QCOMPARE(W().State().lngSelStart, start);
        QCOMPARE(W().State().lngSelEnd % 2, 0);
        QVERIFY(std::abs(W().State().lngSelEnd - p(7001)) <= 1);
    }

    // A drag in the magnified view moves the nearer edge at that view's resolution; picSel keeps
    // its picture, with a line where the edge lands, until the release redraws it.
    void magnifiedDrag() {
        Open(test::Wav16(Sine(100000)));
        auto sel = [this] { return std::pair(W().State().lngSelStart, W().State().lngSelEnd); };
        W().PicWaveMouseDown(MouseButton::Left, 2000);
        W().PicWaveMouseUp(MouseButton::Left, 6000);
        const auto [S, E] = sel();
        const VisibleRange shown{S, E - S + 1};
        auto q = [&](float x) { return W().State().PositionToIndex(x, kW, shown); };
        W().PicSelMouseMove(100, false);
        QCOMPARE(W().PicSel()->cursor().shape(), Qt::SizeHorCursor);
        const QImage before = W().PicSel()->Image().copy();
        W().PicSelMouseDown(MouseButton::Left, 1500);  // the left half: the start
        QCOMPARE(sel(), std::pair(S, E));
        W().PicSelMouseMove(3000, true);
        QCOMPARE(sel(), std::pair(q(3000), E));
        QCOMPARE(W().PicSel()->Image(), before);
        QVERIFY(W().PicSel()->GuideColumn());
        QVERIFY2(std::abs(*W().PicSel()->GuideColumn() - 200) <= 1, qPrintable(QString::number(*W().PicSel()->GuideColumn())));
        QCOMPARE(LabelText("lblSelStart"), QString::fromStdString(FormatTime(q(3000) / 44100.0)));
        W().PicSelMouseMove(3015, true);  // one pixel: a 697th of the selection, not of the file
        QCOMPARE(sel().first - q(3000), q(3015) - q(3000));
        QVERIFY(std::abs((q(3015) - q(3000)) - shown.count / 697.0) <= 1);
        QVERIFY(q(3015) - q(3000) < 100000 / 697 / 2);
        W().PicSelMouseUp(MouseButton::Left, 3015);
        QCOMPARE(sel(), std::pair(q(3015), E));
        QCOMPARE(W().PicSel()->GuideColumn(), std::nullopt);
        QVERIFY(W().PicSel()->Image() != before);
        QVERIFY(W().MenuItem("mnuCut")->isEnabled());

        // The right half moves the end; back over the start, the range is ordered.
        const auto [S2, E2] = sel();
        const VisibleRange shown2{S2, E2 - S2 + 1};
        W().PicSelMouseDown(MouseButton::Left, 9000);
        W().PicSelMouseMove(-1000, true);
        W().PicSelMouseUp(MouseButton::Left, -1000);
        QCOMPARE(sel(), std::pair(W().State().PositionToIndex(-1000, kW, shown2), S2));
        // A click in picSel changes nothing.
        const auto kept = sel();
        W().PicSelMouseDown(MouseButton::Left, 5000);
        W().PicSelMouseUp(MouseButton::Left, 5000);
        QCOMPARE(sel(), kept);
    }

    // Snap to Zero Crossings: off at first; on, each edge a drag makes moves to the nearest
    // crossing (the sine is 0 at every 50th sample), an edge drag snaps only its own edge, and
    // typed ranges stay exactly as typed. Stereo takes the frame where |L| + |R| is least.
    void snapToZeroCrossings() {
        QAction* snap = W().MenuItem("mnuSnapZero");
        QVERIFY(snap->isCheckable() && !snap->isChecked() && snap->isEnabled());
        Open(test::Wav16(Sine(100000)));
        auto sel = [this] { return std::pair(W().State().lngSelStart, W().State().lngSelEnd); };
        auto p = [this](float x) { return W().State().PositionToIndex(x, kW); };
        W().PicWaveMouseDown(MouseButton::Left, 2000);
        W().PicWaveMouseUp(MouseButton::Left, 6000);
        QCOMPARE(sel(), std::pair(p(2000), p(6000)));
        QVERIFY((p(2000) - 1) % 50 != 0);
        Trigger("mnuSnapZero");
        QVERIFY(snap->isChecked() && W().Snapping());
        auto onCrossing = [](int32_t index, int32_t near) { return (index - 1) % 50 == 0 && std::abs(index - near) <= 25; };
        W().PicWaveMouseDown(MouseButton::Left, 2500);
        W().PicWaveMouseMove(6000, true);  // drawn snapped while dragging
        QVERIFY(onCrossing(sel().first, p(2500)) && onCrossing(sel().second, p(6000)));
        W().PicWaveMouseUp(MouseButton::Left, 6000);
        QVERIFY2(onCrossing(sel().first, p(2500)) && onCrossing(sel().second, p(6000)),
                 qPrintable(QStringLiteral("%1..%2").arg(sel().first).arg(sel().second)));
        QCOMPARE(W().State().wave.GetD(sel().first), int16_t{0});
        QVERIFY(W().MenuItem("mnuCut")->isEnabled());

        m_services->rangeAnswers = {std::pair(QStringLiteral("20011"), QStringLiteral("40011"))};
        Trigger("mnuSelectRange");
        QCOMPARE(sel(), std::pair(20011, 40011));
        const float endAt = 40011.0f / (100000.0f / kW);
        W().PicWaveMouseDown(MouseButton::Left, endAt);
        W().PicWaveMouseMove(7000, true);
        W().PicWaveMouseUp(MouseButton::Left, 7000);
        QCOMPARE(sel().first, 20011);
        QVERIFY(onCrossing(sel().second, p(7000)));
        // A click snaps too: one sample at the crossing, the commands off.
        W().PicWaveMouseDown(MouseButton::Left, 9000);
        W().PicWaveMouseUp(MouseButton::Left, 9000);
        QVERIFY(onCrossing(sel().first, p(9000)) && sel().first == sel().second);
        QVERIFY(!W().MenuItem("mnuCut")->isEnabled());

        // Stereo, the left a sine and the right a cosine: |L| + |R| is least every 25 frames,
        // where one of them is 0, not only where the left crosses.
        std::vector<int16_t> v;
        for (int f = 0; f < 50000; ++f) {
            v.push_back(static_cast<int16_t>(std::lround(8000 * std::sin(f * 2 * M_PI / 100))));
            v.push_back(static_cast<int16_t>(std::lround(8000 * std::cos(f * 2 * M_PI / 100))));
        }
        Open(test::Wav16(v, 2));
        W().PicWaveMouseDown(MouseButton::Left, 2000);
        W().PicWaveMouseUp(MouseButton::Left, 6000);
        const int32_t s = W().State().lngSelStart, e = W().State().lngSelEnd;
        QCOMPARE((s - 1) % 2, 0);
        QCOMPARE(e % 2, 0);
        QCOMPARE((s - 1) / 2 % 25, 0);
        QCOMPARE((e - 2) / 2 % 25, 0);
        QCOMPARE((s - 1) / 2, 9575);  // nearest to frame 9564; the left alone crosses at 9550
        QVERIFY(std::abs((s - 1) / 2 - (p(2000) - 1) / 2) <= 12);
        QVERIFY(std::abs((e - 2) / 2 - (p(6000) - 1) / 2) <= 12);
    }
};

QTEST_MAIN(TstNavigate)
#include "tst_navigate.moc"
