/*
 * Loads a text file into the subject box, from File > Open or from a single file dropped on the
 * box, and saves the box's text. Load reads in pieces on a worker under a progress window with
 * Cancel, then decodes. Only on success does it pass the text to setSubject; a failure leaves the
 * box as it was and shows a message. SaveAs encodes the box text and writes it through QSaveFile,
 * which replaces the target only on commit. The viewport's event filter takes file drags and
 * leaves every other drag to the box.
 */
#include "StringFiles.h"

#include "FileChooser.h"
#include "TextFile.h"
#include "eval/Cancellation.h"
#include "eval/EvaluationProgress.h"
#include "platform/MessageBox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QUrl>

namespace {

std::u16string U16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// The one local file a drag carries, or nothing.
QString DraggedFile(const QMimeData* data)
{
    // Takes exactly one URL naming a local regular file. Several URLs, a remote one or a directory
    // give an empty path, and the drag is left to the box.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString path = data->urls().front().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

const QString kTextFilters = QStringLiteral("Text files (*.txt *.log *.csv *.json);;All files (*)");

} // namespace

StringFiles::StringFiles(QWidget* owner, QPlainTextEdit& subjectBox,
                         std::function<void(const std::u16string&)> setSubject)
    : QObject(owner), m_owner(owner), m_subjectBox(subjectBox), m_viewport(subjectBox.viewport()),
      m_setSubject(std::move(setSubject))
{
    subjectBox.viewport()->installEventFilter(this);
}

void StringFiles::Open()
{
    const FileChoice choice = ChooseFileToOpen(m_owner, QStringLiteral("Open String"), kTextFilters);
    if (!choice.path.isEmpty())
        Load(choice.path);
}

bool StringFiles::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(m_owner, U16(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString())), u"Open String");
        return false;
    }
    CancelToken token;
    std::string bytes;
    QString readError;
    DecodedTextFile decoded;
    {
        // This scope closes the progress window before any message is shown.
        RunProgress progress(m_owner, token);
        progress.SetStatus(QStringLiteral("Reading %1\u2026").arg(QFileInfo(path).fileName()));
        progress.RunOnWorker([&] {
            const qint64 size = file.size();
            // Reserves for the reported size; a negative size reserves nothing.
            bytes.reserve(static_cast<std::size_t>(std::max<qint64>(size, 0)));
            while (!token.IsCancelled()) {
                const QByteArray piece = file.read(kFileReadPiece);
                // An empty read means either the end of the file or a failure; file.error() tells
                // the two apart.
                if (piece.isEmpty()) {
                    if (file.error() != QFileDevice::NoError)
                        readError = file.errorString();
                    break;
                }
                bytes.append(piece.constData(), static_cast<std::size_t>(piece.size()));
                // The status is in MiB to one decimal: with 3 MiB of a 10 MiB file read it reads
                // "3.0 of 10.0". It is skipped when the size is reported as 0.
                if (size > 0)
                    progress.SetStatus(QStringLiteral("Reading: %1 of %2 MiB")
                                           .arg(static_cast<double>(bytes.size()) / (1 << 20), 0, 'f', 1)
                                           .arg(static_cast<double>(size) / (1 << 20), 0, 'f', 1));
            }
            // Decoding also runs on the worker, and only after a full read without error.
            if (!token.IsCancelled() && readError.isEmpty())
                decoded = DecodeTextFile(bytes);
        });
    }
    // Cancel returns false and shows no message.
    if (token.IsCancelled())
        return false;
    if (!readError.isEmpty() || !decoded.problem.empty()) {
        // A read error is reported ahead of a decoding problem.
        const QString why = readError.isEmpty() ? QString::fromStdString(decoded.problem) : readError;
        ShowMessage(m_owner, U16(QStringLiteral("%1 was not opened.\n\n%2").arg(QFileInfo(path).fileName(), why)),
                    u"Open String");
        return false;
    }
    m_setSubject(decoded.text);
    return true;
}

void StringFiles::SaveAs()
{
    const FileChoice choice = ChooseFileToSave(m_owner, QStringLiteral("Save String As"), kTextFilters);
    if (choice.path.isEmpty())
        return;
    const std::string bytes = EncodeTextFile(U16(m_subjectBox.toPlainText()));
    QSaveFile file(choice.path);
    // A failed open, write or commit each gives the same message with the file's error string.
    // Without commit the target file is left as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0 ||
        !file.commit())
        ShowMessage(m_owner, U16(QStringLiteral("Cannot save %1: %2").arg(choice.path, file.errorString())),
                    u"Save String As");
}

bool StringFiles::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the pointer kept: the box may be part way through its destruction.
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (DraggedFile(drag->mimeData()).isEmpty())
            return false; // text is dropped as the box always takes it
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = DraggedFile(drop->mimeData());
        if (path.isEmpty())
            return false;
        drop->acceptProposedAction();
        // The drop is accepted before loading, so the box does not also insert the file's address
        // as text.
        Load(path);
        return true;
    }
    default:
        return false;
    }
}
