// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/translations.h"

#include <string_view>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "views/views.h"
#include "wave/error.h"
#include "wave/text.h"

namespace sonvira {

namespace {

// The core's fixed texts, for lupdate: the window translates them as they arrive.
[[maybe_unused]] constexpr const char* kCoreTexts[] = {
    QT_TRANSLATE_NOOP("sonvira::Core", "Sample Rate:"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Bits per Sample:"),
    // "Bits per Sample: 32 (float)".
    QT_TRANSLATE_NOOP("sonvira::Core", "float"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Mono"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Stereo"),
    QT_TRANSLATE_NOOP("sonvira::Core", "%1 Channels"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Invalid File"),
    // A refused file's message: "Invalid File", its reason below.
    QT_TRANSLATE_NOOP("sonvira::Core", "%1\n%2"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Overflow"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Index out of range"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Out of memory"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Cancelled"),
    // The undo history's notes of a dropped step (History::kDroppedText, kUnwritableText).
    QT_TRANSLATE_NOOP("sonvira::Core", "The undo history is full: the steps that no longer fit were dropped."),
    QT_TRANSLATE_NOOP("sonvira::Core",
                      "The undo history cannot be written to the cache folder: the steps that no longer fit in memory "
                      "were dropped."),
    QT_TRANSLATE_NOOP("sonvira::Core", "Cannot %1 '%2': %3"),
    QT_TRANSLATE_NOOP("sonvira::Core", "open"),
    QT_TRANSLATE_NOOP("sonvira::Core", "read"),
    QT_TRANSLATE_NOOP("sonvira::Core", "write"),
    QT_TRANSLATE_NOOP("sonvira::Core", "create"),
    QT_TRANSLATE_NOOP("sonvira::Core", "replace"),
    // Why the reader refused a file, and what a loaded one needed; numbers stand as %1, %2.
    QT_TRANSLATE_NOOP("sonvira::Core", "the file is not a WAV file (it does not start with RIFF)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file is a RIFF file but not a WAV file"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the RF64 file has no ds64 chunk"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has no data chunk"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has too many chunks before its samples"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the extensible fmt chunk is too short"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file uses an unknown extensible sub-format"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has no channels"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file holds no samples"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file is longer than the editor can hold (%1)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The result would be longer than the editor can hold (%1)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has no fmt chunk before its samples"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file has %1 channels; at most %2 are supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the sample rate %1 is not valid"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the sample rate %1 is too high for %2 channels"),
    QT_TRANSLATE_NOOP("sonvira::Core", "PCM samples of %1 bits are not supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "floating-point samples of %1 bits are not supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "%1 bytes after the samples form no whole chunk and were dropped"),
    QT_TRANSLATE_NOOP("sonvira::Core", "%1 bytes after the end of the RIFF chunk were ignored"),
    QT_TRANSLATE_NOOP("sonvira::Core", "an RF64 file: Save writes it as a plain WAV file while it fits in %1 GiB"),
    QT_TRANSLATE_NOOP("sonvira::Core", "converted from %1-bit samples to %2-bit"),
    QT_TRANSLATE_NOOP("sonvira::Core", "converted from %1-bit float samples to %2-bit"),
    QT_TRANSLATE_NOOP("sonvira::Core", "converted from A-law samples to %1-bit"),
    QT_TRANSLATE_NOOP("sonvira::Core", "converted from mu-law samples to %1-bit"),
    QT_TRANSLATE_NOOP("sonvira::Core", "converted from %1 samples to %2-bit"),
    QT_TRANSLATE_NOOP("sonvira::Core", "This file holds %1-bit samples. Saving writes %2-bit samples over it."),
    QT_TRANSLATE_NOOP("sonvira::Core", "This file holds %1-bit float samples. Saving writes %2-bit samples over it."),
    QT_TRANSLATE_NOOP("sonvira::Core", "This file holds A-law samples. Saving writes %1-bit samples over it."),
    QT_TRANSLATE_NOOP("sonvira::Core", "This file holds mu-law samples. Saving writes %1-bit samples over it."),
    QT_TRANSLATE_NOOP("sonvira::Core", "This file holds %1 samples. Saving writes %2-bit samples over it."),
    // The tools' checks of what was typed.
    QT_TRANSLATE_NOOP("sonvira::Core", "no time given"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected a time as h:m:s.mmm, got '%1'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the seconds must be below %1 in '%2'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the minutes must be below %1 in '%2'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The peak level must lie between -%1 and %2 dB"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The gain must lie between -%1 and +%2 dB"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The silence must last at least one frame"),
    // Why a file could not be read or written; paths stand as %1.
    QT_TRANSLATE_NOOP("sonvira::Core", "the file uses compressed format %1 (%2), which is not supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the file uses format %1, which is not supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "A-law samples of %1 bits are not supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "mu-law samples of %1 bits are not supported"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the sizes in the header do not match the file (it was cut short or written as a stream); what the file holds was read"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the last %1 bytes of sample data are no whole frame and were left out"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Invalid File: '%1': %2"),
    QT_TRANSLATE_NOOP("sonvira::Core", "it is %1, not a regular file"),
    QT_TRANSLATE_NOOP("sonvira::Core", "it is not a regular file"),
    QT_TRANSLATE_NOOP("sonvira::Core", "a FIFO"),
    QT_TRANSLATE_NOOP("sonvira::Core", "a socket"),
    QT_TRANSLATE_NOOP("sonvira::Core", "a character device"),
    QT_TRANSLATE_NOOP("sonvira::Core", "a block device"),
    QT_TRANSLATE_NOOP("sonvira::Core", "a folder"),
    QT_TRANSLATE_NOOP("sonvira::Core", "a symbolic link"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The file has changed on disk since it was opened"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the link leads to '%1', which does not exist"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the link '%1' belongs to another user in the shared folder '%2', so it is not followed"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The folder '%1' is read-only, so the file cannot be replaced safely; use Save As"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The folder '%1' is shared and the file belongs to another user, so it cannot be replaced safely; use Save As"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Cannot write: no file name given"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Cannot write: the new file has no name yet"),
    QT_TRANSLATE_NOOP("sonvira::Core", "Rate conversion failed"),
    // The commands' refusals and notes.
    QT_TRANSLATE_NOOP("sonvira::Core", "%1 samples clamped"),
    QT_TRANSLATE_NOOP("sonvira::Core", "No marker at frame %1"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the frame must be 0..%1, got %2"),
    QT_TRANSLATE_NOOP("sonvira::Core", "big-endian (RIFX) WAV files are not supported"),
    QT_TRANSLATE_NOOP("sonvira::Core",
                      "the chunk sizes do not add up: a chunk of odd size before the samples lacks its pad byte"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the sample data lacks its pad byte before the next chunk; Save writes it"),
    QT_TRANSLATE_NOOP("sonvira::Core", "selection %1..%2 is outside %3..%4"),
    QT_TRANSLATE_NOOP("sonvira::Core", "selection %1..%2: %3"),
    QT_TRANSLATE_NOOP("sonvira::Core", "nothing to undo"),
    QT_TRANSLATE_NOOP("sonvira::Core", "nothing to redo"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the silence '%1' is not a time"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the silence '%1' is too long"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected a whole number, got '%1'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected a number, got '%1'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected a level in dB, got '%1'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected %1..%2 dB, got '%3'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected a frame (%1 or more), got '%2'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected a rate of %1, got '%2'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected %1 or %2 channels, got '%3'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "expected %1, %2, %3 or %4 bits, got '%5'"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the length '%1' is too long"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The frame size must be a power of two from %1 to %2"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The file has no channels"),
    QT_TRANSLATE_NOOP("sonvira::Core", "There is no channel %1"),
    QT_TRANSLATE_NOOP("sonvira::Core", "There are no samples to analyse"),
    // Select Range's refusals (the window counts frames).
    QT_TRANSLATE_NOOP("sonvira::Core", "no file is open"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the start is empty"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the end is empty"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the start '%1' is too large"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the end '%1' is too large"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the start '%1' is neither a frame number nor a time (h:m:s.mmm)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the end '%1' is neither a frame number nor a time (h:m:s.mmm)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the start '%1' is too late"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the end '%1' is too late"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the start must be frame %1 or later"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the start lies past the end of the file (%1 frames)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the end lies past the end of the file (%1 frames)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the end comes before the start"),
    // Why the sound player could not play.
    QT_TRANSLATE_NOOP("sonvira::Core", "No sound device is available."),
    QT_TRANSLATE_NOOP("sonvira::Core", "The sound device cannot play %1 channels at %2 samples per second."),
    QT_TRANSLATE_NOOP("sonvira::Core", "The sound device could not be started."),
    QT_TRANSLATE_NOOP("sonvira::Core", "The sound device failed while playing."),
    QT_TRANSLATE_NOOP("sonvira::Core", "The sound device stopped playing."),
    // The core's keys given to Message() that only it names.
    QT_TRANSLATE_NOOP("sonvira::Core", "The file has only one channel"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The file has no channel %1"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the clipboard"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the added file"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The sample rates of %1 and the file are too far apart (more than %2 times)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The pointer is too far outside the view: %1 twips in a view %2 twips wide lies past the positions the editor can count"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The recovery folder has no place: no home folder is known"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The recovery folder %1 is not a folder (it may be a symbolic link)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "is not a folder"),
    QT_TRANSLATE_NOOP("sonvira::Core", "belongs to another user"),
    QT_TRANSLATE_NOOP("sonvira::Core", "can be written by other users"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The recovery folder %1 %2"),
    QT_TRANSLATE_NOOP("sonvira::Core", "no cache folder for the undo history"),
    QT_TRANSLATE_NOOP("sonvira::Core", "lock"),
    QT_TRANSLATE_NOOP("sonvira::Core", "%1 at frame %2 lies past frame %3, the last a WAV file's markers can hold: move or delete it, then save again."),
    QT_TRANSLATE_NOOP("sonvira::Core", "A marker"),
    QT_TRANSLATE_NOOP("sonvira::Core", "The marker \"%1\""),
    QT_TRANSLATE_NOOP("sonvira::Core", "A loop"),
    QT_TRANSLATE_NOOP("sonvira::Core", "%1: %2"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the start must be sample %1 or later"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the start lies past the end of the file (%1 samples)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the end lies past the end of the file (%1 samples)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the start '%1' is neither a sample number nor a time (h:m:s.mmm)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the end '%1' is neither a sample number nor a time (h:m:s.mmm)"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the bound is empty"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the bound '%1' is too large"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the bound '%1' is too late"),
    QT_TRANSLATE_NOOP("sonvira::Core", "the bound '%1' is neither a sample number nor a time (h:m:s.mmm)"),
};

// A fixed text of the core as it stands, or `text` itself when it has no translation.
QString Fixed(const std::string& text) {
    const QString english = QString::fromStdString(text);
    return english.isEmpty() ? english : QCoreApplication::translate(kCoreContext, text.c_str());
}

}  // namespace

bool InstallTranslations(const QLocale& locale) {
    auto* own = new QTranslator(QCoreApplication::instance());
    const bool found = own->load(locale, QStringLiteral("sonvira"), QStringLiteral("_"), QStringLiteral(":/i18n"));
    if (found) QCoreApplication::installTranslator(own);
    else delete own;
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else delete qt;
    return found;
}

QString CommandText(const char* text) {
    return text && *text ? QCoreApplication::translate(kCommandsContext, text) : QString::fromUtf8(text);
}

QString CoreText(const std::string& text) { return Fixed(text); }

QString LabelText(std::string_view label, const std::string& text) {
    // A fixed caption before the label's value ("Sample Rate: 44100").
    for (const ViewLabel& l : kViewLabels) {
        const std::string_view fixed = l.layoutCaption;
        if (l.name == label && !fixed.empty() && fixed.back() == ':' && text.starts_with(fixed)) {
            std::string value = text.substr(fixed.size());
            // The kind of a value, as "32 (float)" names it, in words of the language.
            if (value.ends_with(" (float)"))
                return Fixed(std::string(fixed)) + QString::fromStdString(value.substr(0, value.size() - 8)) +
                       QStringLiteral(" (") + Fixed("float") + QLatin1Char(')');
            return Fixed(std::string(fixed)) + QString::fromStdString(value);
        }
    }
    // The channels: "Mono", "Stereo", "N Channels".
    if (label == kViewLabels[kLabelMonoStereo].name && text.ends_with(" Channels"))
        return Fixed("%1 Channels").arg(QString::fromStdString(text.substr(0, text.size() - 9)));
    return Fixed(text);
}

namespace {

QString Shown(const Text& t) {
    if (t.IsPlain()) return QString::fromStdString(t.Key());
    const QString form = Fixed(t.Key());
    QString out;
    out.reserve(form.size());
    // One pass, as the core's own English is made, so that a '%' in a path stays.
    for (qsizetype i = 0; i < form.size(); ++i) {
        const QChar c = form[i];
        if (c == QLatin1Char('%') && i + 1 < form.size() && form[i + 1] >= QLatin1Char('1') &&
            form[i + 1] <= QLatin1Char('9')) {
            const auto n = static_cast<size_t>(form[i + 1].unicode() - '1');
            if (n < t.Args().size()) {
                out += Shown(t.Args()[n]);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

QString CoreText(const Text& text) { return Shown(text); }

QString CoreText(const Error& error) { return CoreText(error.GetText()); }

}  // namespace sonvira
